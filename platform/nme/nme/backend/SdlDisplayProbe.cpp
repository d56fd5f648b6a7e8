/*
 * Starts SDL video and joysticks with only the drivers that could show a window. A driver already
 * asked for is tried alone; otherwise the list from visibleDrivers is forced as the driver hint
 * for one start attempt, and a failure fills `why` from noDisplay.
 */
#include "nme/backend/SdlDisplayProbe.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace nme::backend {

namespace {

bool invisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

const char* variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Where the Wayland client library would connect: a socket it can reach, or one handed over.
bool waylandReachable() {
    if (variable("WAYLAND_SOCKET")) return true;
    const char* name = variable("WAYLAND_DISPLAY");
    // wayland-0 is the name the Wayland client library falls back to.
    if (!name) name = "wayland-0";
    // An absolute name is the socket path itself; otherwise it is looked up under XDG_RUNTIME_DIR,
    // and no runtime directory counts as unreachable.
    if (name[0] == '/') return ::access(name, F_OK) == 0;
    const char* dir = variable("XDG_RUNTIME_DIR");
    return dir && ::access((std::string(dir) + "/" + name).c_str(), F_OK) == 0;
}

}  // namespace

std::string SdlDisplayProbe::visibleDrivers() {
    const bool wayland = waylandReachable();
    std::string list;
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n; ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        // With drivers x11, wayland, offscreen and dummy and no Wayland socket, the list comes out
        // as "x11".
        if (!driver || invisibleDriver(driver) || (!wayland && std::strcmp(driver, "wayland") == 0)) continue;
        if (!list.empty()) list += ',';
        list += driver;
    }
    return list;
}

std::string SdlDisplayProbe::noDisplay(const std::string& program) {
    std::string tried;
    if (const char* d = variable("DISPLAY")) tried = std::string("DISPLAY=") + d + " does not answer";
    else tried = "DISPLAY is not set";
    if (const char* w = variable("WAYLAND_DISPLAY"))
        tried += std::string(", WAYLAND_DISPLAY=") + w + (waylandReachable() ? " does not answer" : " has no socket");
    return "No display found (" + tried + "): start it from a desktop session, or under a virtual display with: " +
           "xvfb-run -a " + program;
}

bool SdlDisplayProbe::start(std::string& why) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == 0) return true;
        why = std::string("Cannot open a window: ") + SDL_GetError();
        return false;
    }
    const std::string visible = visibleDrivers();
    // Over the environment too: SDL takes an empty SDL_VIDEODRIVER over a hint of normal priority.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, visible.c_str(), SDL_HINT_OVERRIDE);
    // An empty list means no driver could show anything, so SDL is not started at all.
    const bool up = !visible.empty() && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == 0;
    // Cleared after the attempt so the forced list does not outlive it.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!up) why = noDisplay(program_invocation_name);
    return up;
}

}  // namespace nme::backend
