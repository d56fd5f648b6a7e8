#pragma once

#include <vector>

namespace nme::core {

// One input or window event as a backend reports it, before it becomes a platform event.
// Mouse and touch positions are in window pixels; the platform maps them to stage pixels.
struct InputEvent {
    enum class Kind {
        KeyDown,  // code: key code in the Flash numbering; charCode; shift/ctrl/alt
        KeyUp,
        MouseMove,  // x, y
        MouseDown,  // x, y (left button)
        MouseUp,
        MouseWheel,  // x, y, delta (notches, up positive)
        TouchBegin,  // id, x, y
        TouchMove,
        TouchEnd,
        JoyAxisMove,  // device, axis
        JoyBallMove,  // device, id (ball), x, y
        JoyHatMove,   // device, id (hat), x, y in {-1, 0, 1}, y -1 up
        JoyButtonDown,  // device, id (button)
        JoyButtonUp,
        WindowResize,  // width, height: the window's new size
        FocusIn,
        FocusOut,
    };
    Kind kind = Kind::MouseMove;
    int code = 0;
    int charCode = 0;
    bool shift = false, ctrl = false, alt = false;
    double x = 0, y = 0;
    int delta = 0;
    int device = 0;
    int id = 0;
    int width = 0, height = 0;
    std::vector<double> axis;
};

}  // namespace nme::core
