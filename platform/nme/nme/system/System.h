#pragma once

#include <filesystem>

namespace nme::system {

class System {
public:
    // Ends the main loop (the window closes and Lib::create returns); the code is not passed on.
    static void exit(int code = 0);
    // Bytes of memory the process holds (its resident set).
    static double totalMemory();
    // The folder of the file that holds `code` (a function of the program or of one of its shared
    // libraries), links resolved: where the program or a library finds the data installed beside
    // it. Null names the program itself. Empty when the system cannot tell.
    static std::filesystem::path folderOf(const void* code = nullptr);
};

}  // namespace nme::system
