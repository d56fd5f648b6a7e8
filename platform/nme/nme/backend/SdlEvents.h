#pragma once

#include <SDL_events.h>

#include "nme/core/InputEvent.h"

#include <map>
#include <utility>
#include <vector>

namespace nme::core {
class Platform;
}

namespace nme::backend {

// SDL's events as the platform's input events: keys, mouse, touch on the window, joysticks with
// their connections, window size and focus. It keeps what the translation needs between events:
// the open joysticks and the fingers down.
class SdlEvents {
public:
    // What the main loop itself must act on.
    enum class Action { None, Quit, Exposed };

    SdlEvents() = default;
    ~SdlEvents();
    SdlEvents(const SdlEvents&) = delete;
    SdlEvents& operator=(const SdlEvents&) = delete;

    // Posts `ev` to `platform` as its input event, if it is one. Touch positions are scaled to a
    // window of windowWidth × windowHeight.
    Action translate(const SDL_Event& ev, core::Platform& platform, int windowWidth, int windowHeight);

private:
    // An open joystick: its device number for the platform's events and the last value of every axis.
    struct Pad {
        SDL_Joystick* handle = nullptr;
        int device = 0;
        std::vector<double> axes;
    };
    // By SDL's instance id, which is new at every connection; the device number is the lowest one
    // free when the joystick arrives, so a pad plugged in again is the same joystick to the
    // application, and reconnections do not pile up new joysticks.
    std::map<SDL_JoystickID, Pad> _pads;
    // Touch point ids of the fingers down, by touch device and finger. SDL's finger ids are 64-bit
    // and only unique per device; ours are small, unique over all devices and reused once free.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> _fingers;
    core::InputEvent _axisEvent;  // kept, so that moving axes reuse the room of their list

    bool padDevice(SDL_JoystickID id, int& device) const;
    void addPad(int index);
};

}  // namespace nme::backend
