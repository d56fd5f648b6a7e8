#pragma once

namespace nme::system {

class System {
public:
    // Ends the main loop (the window closes and Lib::create returns); the code is not passed on.
    static void exit(int code = 0);
    // Bytes of memory the process holds (its resident set).
    static double totalMemory();
};

}  // namespace nme::system
