/*
 * An Alarm is a bare Tween whose complete callback is the point. Its time readouts are taken
 * straight from the base tween's `_time` and `_target`, and reset() sets a new length and runs it
 * again.
 */
#include "com/brimlet/tweens/misc/Alarm.h"

namespace com::brimlet::tweens::misc {

BRIM_REFLECT(Alarm, "com.brimlet.tweens.misc.Alarm") {
    r.property("remaining", &Alarm::get_remaining)
        .property("duration", &Alarm::get_duration)
        .property("elapsed", &Alarm::get_elapsed)
        .method("reset", &Alarm::reset)
        .constructor<double, rt::Function, rt::Ref<TweenType>>({rt::Dynamic(), rt::Dynamic()});
}

void Alarm::construct(double duration, const rt::Function& complete, const rt::Ref<TweenType>& type) {
    // The Tween keeps the callback; Alarm passes no extra argument.
    Tween::construct(duration, type, complete, nullptr);
}

// Example: a target of 3 with 1.25 elapsed leaves 1.75.
double Alarm::get_remaining() const { return _target - _time; }
double Alarm::get_duration() const { return _target; }
double Alarm::get_elapsed() const { return _time; }

void Alarm::reset(double duration) {
    // The duration goes through runLength, whose result becomes the target; start() then runs the
    // tween again.
    _target = runLength(duration);
    start();
}

}  // namespace com::brimlet::tweens::misc
