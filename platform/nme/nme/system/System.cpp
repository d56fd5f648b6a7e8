#include "nme/system/System.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "nme/core/Platform.h"

namespace nme::system {

namespace fs = std::filesystem;

void System::exit(int) { core::Platform::get().requestExit(); }

double System::totalMemory() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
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
