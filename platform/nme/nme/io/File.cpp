#include "nme/io/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "nme/io/InputFile.h"
#include "rt/Error.h"

namespace nme::io {

namespace {
[[noreturn]] void fail(const std::string& what, const std::string& path, const std::string& reason) {
    throw rt::Error(what + " \"" + path + "\": " + reason);
}
[[noreturn]] void fail(const std::string& what, const std::string& path, int err) { fail(what, path, std::strerror(err)); }
}  // namespace

bool File::exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string File::getContent(const std::string& path, std::size_t maxBytes) {
    InputFile file;
    std::string error;
    if (!file.open(path, error)) fail("Cannot read", path, error);
    std::string out(std::size_t(std::min<std::uint64_t>(file.size(), maxBytes)), '\0');
    std::size_t got = 0;
    if (!file.read(0, out.data(), out.size(), got, error)) fail("Cannot read", path, error);
    out.resize(got);
    return out;
}

void File::saveContent(const std::string& path, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail("Cannot write", path, errno);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        fail("Cannot write", path, err);
    };
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        p += n;
        left -= std::size_t(n);
    }
    if (::fsync(fd) != 0) abandon(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("Cannot write", path, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("Cannot write", path, err);
    }
}

}  // namespace nme::io
