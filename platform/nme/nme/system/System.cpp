#include "nme/system/System.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "nme/core/Platform.h"

namespace nme::system {

namespace fs = std::filesystem;

void System::exit(int) { core::Platform::get().requestExit(); }

double System::totalMemory() {
    // The debug console asks every frame: the file is opened once per thread and read again from
    // its start, since opening it walks the path each time. A FILE would allocate. Opened again
    // in a child after a fork, where /proc/self would still name the parent.
    struct Statm {
        int fd = -1;
        pid_t pid = 0;
        ~Statm() {
            if (fd >= 0) ::close(fd);
        }
    };
    thread_local Statm statm;
    const pid_t pid = ::getpid();
    if (statm.fd >= 0 && statm.pid != pid) {
        ::close(statm.fd);
        statm.fd = -1;
    }
    if (statm.fd < 0) {
        statm.fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        statm.pid = pid;
    }
    long pages = 0, resident = 0;
    if (statm.fd >= 0) {
        char text[128];
        const ssize_t n = ::pread(statm.fd, text, sizeof text, 0);
        const char* end = text + (n > 0 ? n : 0);
        const auto first = std::from_chars(text, end, pages);
        if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ' ||
            std::from_chars(first.ptr + 1, end, resident).ec != std::errc())
            resident = 0;
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

fs::path System::folderOf(const void* code) {
    // The loader names the program by the command it was started with (relative, or no path at
    // all), so the program's file comes from the kernel instead; a library's name is its path.
    fs::path file = "/proc/self/exe";
    if (code) {
        Dl_info info{};
        link_map* map = nullptr;
        if (!dladdr1(code, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return {};
        const bool program = map->l_prev == nullptr;  // the loader lists the program first
        if (!program) {
            if (!info.dli_fname || !*info.dli_fname) return {};
            file = info.dli_fname;
        }
    }
    std::error_code ec;
    const fs::path resolved = fs::canonical(file, ec);
    if (ec || !resolved.is_absolute()) return {};
    return resolved.parent_path();
}

}  // namespace nme::system
