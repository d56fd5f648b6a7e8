#pragma once
// The state of one joystick: its buttons, its axes, hat and ball, and whether it still sends events.

#include <map>
#include <vector>

#include "com/brimlet/utils/JoyButtonState.h"
#include "nme/geom/Point.h"
#include "rt/Reflect.h"

namespace com::brimlet::utils {

class Joystick : public rt::Object {
    BRIM_CLASS(Joystick, rt::Object)
public:
    // Values whose magnitude is below this count as 0.
    static constexpr double deadZone = 0.15;
    // `v`, or 0 inside the dead zone.
    static double outsideDeadZone(double v);

    void construct();

    // Every button that has sent an event.
    std::map<int, rt::Ref<JoyButtonState>> buttons;
    // The values of the last axis event, as sent.
    std::vector<double> axis;
    rt::Ref<nme::geom::Point> hat;
    rt::Ref<nme::geom::Point> ball;

    // True restarts the connection time, false ends it.
    virtual void set_connected(bool value);
    virtual bool get_connected() const;
    // Axes are numbered from 1; 0 outside the values sent and inside the dead zone.
    virtual double getAxis(int a) const;
    // Held: pressed in this step or earlier and not released.
    virtual bool check(int button) const;
    // Went down since the last end of step.
    virtual bool pressed(int button) const;
    // End of step: the connection time runs down and this step's presses become held.
    virtual void update();

private:
    // Seconds of connection left.
    double _timeout = 0;
};

}  // namespace com::brimlet::utils
