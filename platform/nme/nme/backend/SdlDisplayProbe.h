#pragma once

#include <string>

namespace nme::backend {

// Finds a display a person can see before anything else of SDL starts. Without one SDL settles
// on a driver that shows nothing, and the program would run on unseen; a driver asked for
// (SDL_VIDEODRIVER, or the hint set by the program) is honoured, an empty one is no driver asked for.
class SdlDisplayProbe {
public:
    // Starts SDL's video and joystick subsystems. False, with `why` set to the one line that
    // says what was tried and what to do, when no display can be had.
    static bool start(std::string& why);
    // The drivers SDL would try, in its order, less those that show nothing and less Wayland
    // where it has no socket to connect to (its client library would complain on standard error).
    static std::string visibleDrivers();
    // The line for a machine where no display answered, naming the display variables tried.
    static std::string noDisplay(const std::string& program);
};

}  // namespace nme::backend
