/*
 * Wraps a POSIX descriptor for a checked regular file. open checks type and size through fstat on
 * the opened descriptor. read loops pread at absolute offsets, and readExactly and readAll are
 * built on read. pread keeps no file position, so reads at any offsets can come in any order.
 */
#include "nme/io/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nme::io {

InputFile::~InputFile() {
    if (_fd >= 0) ::close(_fd);
}

bool InputFile::open(const std::string& path, std::string& error, std::uint64_t maxBytes) {
    // Reopening closes any earlier file and resets the size first, so a failed open leaves the
    // object closed, not holding the old file.
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _size = 0;
    // Non-blocking, so opening a named pipe returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return false;
    }
    // With a cap, e.g. a 10 MiB file against maxBytes of 1 MiB, the file is refused here with no
    // byte read.
    if (std::uint64_t(st.st_size) > maxBytes) {
        error = tooLarge(std::uint64_t(st.st_size), maxBytes);
        ::close(fd);
        return false;
    }
    _fd = fd;
    _size = std::uint64_t(st.st_size);
    return true;
}

std::string InputFile::tooLarge(std::uint64_t size, std::uint64_t maxBytes) {
    return "too large: " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
}

bool InputFile::read(std::uint64_t offset, void* out, std::size_t n, std::size_t& got, std::string& error) {
    got = 0;
    if (_fd < 0) {
        error = "not open";
        return false;
    }
    auto* p = static_cast<char*>(out);
    while (got < n) {
        // pread may return fewer bytes than asked, so the loop goes on from offset + got until n
        // bytes are read.
        ssize_t r = ::pread(_fd, p + got, n - got, off_t(offset + got));
        // End of file stops the loop with got below n and still succeeds; only readExactly treats
        // that as an error.
        if (r == 0) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        got += std::size_t(r);
    }
    return true;
}

bool InputFile::readExactly(std::uint64_t offset, void* out, std::size_t n, std::string& error) {
    std::size_t got = 0;
    if (!read(offset, out, n, got, error)) return false;
    if (got < n) {
        error = "unexpected end of file";
        return false;
    }
    return true;
}

bool InputFile::readAll(std::vector<std::uint8_t>& out, std::string& error) {
    // The buffer is sized from the size at opening: bytes added since are not read, and a shrunk
    // file is trimmed to what was read. Unopened, read reports "not open".
    out.resize(std::size_t(_size));
    std::size_t got = 0;
    if (!read(0, out.data(), out.size(), got, error)) return false;
    out.resize(got);
    return true;
}

}  // namespace nme::io
