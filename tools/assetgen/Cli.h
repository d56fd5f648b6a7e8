#pragma once

#include <ostream>
#include <span>

namespace assetgen {

// The command line: assetgen OUTPUT_DIR [--font FILE] [--font-licence FILE].
// Returns the process exit status; errors go to `err`.
int runCommandLine(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace assetgen
