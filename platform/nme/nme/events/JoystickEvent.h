#pragma once

#include <vector>

#include "nme/events/Event.h"

namespace nme::events {

// A joystick's change. `device` numbers the joystick from 0: the lowest number free when it was
// connected, so a joystick plugged in again keeps its number. `id` numbers the button, ball or
// hat. axisMove carries every axis of the device in `axis`, each in [-1, 1]; ballMove the ball's
// relative motion in `x`, `y`; hatMove the hat's direction as -1, 0 or 1 in `x` (right positive) and `y`
// (down positive).
class JoystickEvent : public Event {
    BRIM_CLASS(JoystickEvent, Event)
public:
    static const std::string AXIS_MOVE;
    static const std::string BALL_MOVE;
    static const std::string BUTTON_DOWN;
    static const std::string BUTTON_UP;
    static const std::string HAT_MOVE;

    explicit JoystickEvent(std::string type_ = "", bool bubbles_ = false, bool cancelable_ = false, int device_ = 0,
                           int id_ = 0, double x_ = 0, double y_ = 0, double z_ = 0)
        : Event(std::move(type_), bubbles_, cancelable_), device(device_), id(id_), x(x_), y(y_), z(z_) {}

    int device;
    int id;
    double x;
    double y;
    double z;
    std::vector<double> axis;

    rt::Ref<Event> clone() const override;
};

}  // namespace nme::events
