#include "nme/system/System.h"

#include <unistd.h>

#include <cstdio>

#include "nme/core/Platform.h"

namespace nme::system {

void System::exit(int) { core::Platform::get().requestExit(); }

double System::totalMemory() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

}  // namespace nme::system
