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
        .staticProperty("AXIS_MOVE", +[] { return JoystickEvent::AXIS_MOVE; })
        .staticProperty("BALL_MOVE", +[] { return JoystickEvent::BALL_MOVE; })
        .staticProperty("BUTTON_DOWN", +[] { return JoystickEvent::BUTTON_DOWN; })
        .staticProperty("BUTTON_UP", +[] { return JoystickEvent::BUTTON_UP; })
        .staticProperty("HAT_MOVE", +[] { return JoystickEvent::HAT_MOVE; });
}

rt::Ref<Event> JoystickEvent::clone() const {
    auto e = rt::make<JoystickEvent>(type, bubbles, cancelable, device, id, x, y, z);
    e->axis = axis;
    return e;
}

}  // namespace nme::events
