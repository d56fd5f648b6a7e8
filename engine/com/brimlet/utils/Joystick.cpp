/*
 * Holds one joystick's latest input and answers questions about it. buttons maps a button id to
 * its JoyButtonState, axis keeps the raw values that getAxis passes through the dead zone, and
 * _timeout counts down the seconds the joystick stays connected. update is the end-of-step call:
 * it drains _timeout by Brim::elapsed and turns PRESSED into ON, so pressed is true only between
 * an event and the next update.
 */
#include "com/brimlet/utils/Joystick.h"

#include <cmath>

#include "com/brimlet/Brim.h"

namespace com::brimlet::utils {

namespace {
// Seconds a joystick counts as connected after its last event.
constexpr double kConnectedTime = 3;
}  // namespace

BRIM_REFLECT(Joystick, "com.brimlet.utils.Joystick") {
    r.field("buttons", &Joystick::buttons, rt::readOnly)
        .field("axis", &Joystick::axis)
        .field("hat", &Joystick::hat, rt::readOnly)
        .field("ball", &Joystick::ball, rt::readOnly)
        .field("_timeout", &Joystick::_timeout)
        .property("connected", &Joystick::get_connected, &Joystick::set_connected)
        .staticField("deadZone", &Joystick::deadZone)
        .method("getAxis", &Joystick::getAxis)
        .method("check", &Joystick::check)
        .method("pressed", &Joystick::pressed)
        .method("update", &Joystick::update)
        .constructor<>();
}

void Joystick::construct() {
    ball = rt::make<nme::geom::Point>(0, 0);
    hat = rt::make<nme::geom::Point>(0, 0);
    set_connected(false);
}

// With deadZone 0.15, -0.1 gives 0 and 0.2 stays 0.2; a value of exactly 0.15 is kept.
double Joystick::outsideDeadZone(double v) { return std::abs(v) < deadZone ? 0 : v; }

void Joystick::set_connected(bool value) { _timeout = value ? kConnectedTime : 0; }

bool Joystick::get_connected() const { return _timeout > 0; }

double Joystick::getAxis(int a) const {
    // Axis 1 reads axis[0]; with two values, both a = 0 and a = 3 give 0.
    if (a < 1 || a > int(axis.size())) return 0;
    return outsideDeadZone(axis[std::size_t(a - 1)]);
}

bool Joystick::check(int button) const {
    auto it = buttons.find(button);
    return it != buttons.end() && it->second != JoyButtonState::BUTTON_OFF();
}

bool Joystick::pressed(int button) const {
    auto it = buttons.find(button);
    return it != buttons.end() && it->second == JoyButtonState::BUTTON_PRESSED();
}

void Joystick::update() {
    _timeout -= Brim::elapsed;
    for (auto& [id, state] : buttons)
        if (state == JoyButtonState::BUTTON_PRESSED()) state = JoyButtonState::BUTTON_ON();
}

}  // namespace com::brimlet::utils
