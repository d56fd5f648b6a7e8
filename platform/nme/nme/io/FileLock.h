#pragma once

#include <string>

namespace nme::io {

// An advisory lock between processes (and threads) that read, compare and replace a file: held on
// the folder that holds the file, so nothing is left beside it, from construction to destruction,
// and released by the system when its holder dies. A folder that cannot be opened for reading is
// not locked, and the caller goes on without the lock. The wait is bounded: a holder that
// keeps the lock longer than any save takes makes construction raise an rt::Error naming the folder.
class FileLock {
public:
    // Locks the folder of `path`.
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

}  // namespace nme::io
