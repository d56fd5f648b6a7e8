#pragma once

#include <set>
#include <string>
#include <utility>

#include "rt/StaticState.h"
#include "rt/Trace.h"

namespace nme::io {

// The trace line for a file that fails to load (an image, a sound, a font): one per file, however
// often the file is asked for again, so a missing or broken asset is named with its reason once
// instead of failing silently or flooding the output.
class LoadFailure {
public:
    // Traces `Cannot load <kind> "<path>": <reason>` from `where`, unless that file was reported
    // already.
    static void report(const std::string& kind, const std::string& path, const std::string& reason,
                       const rt::PosInfo& where);

private:
    // Process-wide state: the files reported, by kind and path.
    struct State {
        std::set<std::pair<std::string, std::string>> reported;
    };
    BRIM_STATE;
};

}  // namespace nme::io

// Reports from the calling line, as BRIM_TRACE does.
#define NME_LOAD_FAILED(kind, path, reason)                  \
    ::nme::io::LoadFailure::report((kind), (path), (reason), \
                                   ::rt::PosInfo{::rt::traceFileName(__FILE__), __LINE__, brimTraceClassName(), __func__})
