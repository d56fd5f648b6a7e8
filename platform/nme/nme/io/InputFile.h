#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nme::io {

// A regular file opened for reading. Opening never waits: a named pipe, a device or a folder at
// the path is refused as "not a regular file" without blocking on it, and what is refused is
// the very file that was opened, so nothing can be swapped in between the check and the read.
// Failures give false and the reason in `error`.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // A file larger than `maxBytes` is refused unread.
    bool open(const std::string& path, std::string& error,
              std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
    // The size when it was opened.
    std::uint64_t size() const { return _size; }
    // Up to `n` bytes at `offset` into `out`; `got` is less than `n` only at the end of the file.
    bool read(std::uint64_t offset, void* out, std::size_t n, std::size_t& got, std::string& error);
    // Exactly `n` bytes at `offset`; a file that ends sooner is an error.
    bool readExactly(std::uint64_t offset, void* out, std::size_t n, std::string& error);
    // The whole file as it was sized at opening (less if it has shrunk since): cap the size when
    // opening.
    bool readAll(std::vector<std::uint8_t>& out, std::string& error);

    // The reason given for `size` bytes over a cap of `maxBytes`.
    static std::string tooLarge(std::uint64_t size, std::uint64_t maxBytes);

private:
    int _fd = -1;
    std::uint64_t _size = 0;
};

}  // namespace nme::io
