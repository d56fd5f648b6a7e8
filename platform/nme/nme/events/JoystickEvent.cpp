/*
 * Defines the joystick event type names and reflects the device, id, x, y, z and axis fields
 * together with those names. clone copies every field into a new JoystickEvent.
 */
#include "nme/events/JoystickEvent.h"

namespace nme::events {

const std::string JoystickEvent::AXIS_MOVE = "axisMove";
const std::string JoystickEvent::BALL_MOVE = "ballMove";
const std::string JoystickEvent::BUTTON_DOWN = "buttonDown";
const std::string JoystickEvent::BUTTON_UP = "buttonUp";
const std::string JoystickEvent::HAT_MOVE = "hatMove";

BRIM_REFLECT(JoystickEvent, "nme.events.JoystickEvent") {
    r.field("device", &JoystickEvent::device)
        .field("id", &JoystickEvent::id)
        .field("x", &JoystickEvent::x)
        .field("y", &JoystickEvent::y)
        .field("z", &JoystickEvent::z)
        .field("axis", &JoystickEvent::axis)
        .staticField("AXIS_MOVE", &JoystickEvent::AXIS_MOVE)
        .staticField("BALL_MOVE", &JoystickEvent::BALL_MOVE)
        .staticField("BUTTON_DOWN", &JoystickEvent::BUTTON_DOWN)
        .staticField("BUTTON_UP", &JoystickEvent::BUTTON_UP)
        .staticField("HAT_MOVE", &JoystickEvent::HAT_MOVE);
}

rt::Ref<Event> JoystickEvent::clone() const {
    auto e = rt::make<JoystickEvent>(type, bubbles, cancelable, device, id, x, y, z);
    // The constructor takes no axis list, so the vector is copied in afterwards; without this line
    // a cloned axisMove event would carry no axes.
    e->axis = axis;
    return e;
}

}  // namespace nme::events
