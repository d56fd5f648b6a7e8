#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace nme::io {

// Whole-file text access. Failures raise an rt::Error whose text names the file and the reason.
class File {
public:
    static bool exists(const std::string& path);
    // The file's bytes as they are; with `maxBytes`, at most its first `maxBytes` of them, so a
    // huge file is never read whole. Only a regular file is read: a named pipe, a folder or a
    // device is an error at once, never a wait.
    static std::string getContent(const std::string& path,
                                  std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
    // Replaces the file's content. The text goes to a new temporary file in the same folder
    // (created exclusively), which is flushed to disk and then renamed over `path`: the old
    // file stays whole until the new one is complete, and a symbolic link at `path` is
    // replaced, never written through.
    static void saveContent(const std::string& path, const std::string& content);
    // Removes what saves of `path` that never finished (a process killed mid-write) left beside
    // it: temporaries of saveContent's own naming whose writer no longer runs, or which are
    // older than any save takes (their writer's PID was reused). Only regular files of exactly
    // that name are removed, never a link or anything else; failures only leave a leftover.
    static void removeStaleTemporaries(const std::string& path);
};

}  // namespace nme::io
