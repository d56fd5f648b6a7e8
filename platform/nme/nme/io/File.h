#pragma once

#include <string>

namespace nme::io {

// Whole-file text access. Failures raise an rt::Error whose text names the file and the reason.
class File {
public:
    static bool exists(const std::string& path);
    // The file's bytes as they are.
    static std::string getContent(const std::string& path);
    // Replaces the file's content. The text goes to a new temporary file in the same folder
    // (created exclusively), which is flushed to disk and then renamed over `path`: the old
    // file stays whole until the new one is complete, and a symbolic link at `path` is
    // replaced, never written through.
    static void saveContent(const std::string& path, const std::string& content);
};

}  // namespace nme::io
