#pragma once
// A tween with no effect of its own, kept for its "finish" event: a call after a delay.

#include "com/brimlet/Tween.h"

namespace com::brimlet::tweens::misc {

class Alarm : public Tween {
    BRIM_CLASS(Alarm, Tween)
public:
    Alarm() = default;
    void construct(double duration, const rt::Function& complete = nullptr, const rt::Ref<TweenType>& type = nullptr);

    // In the unit of the tween's time: steps in fixed-step mode, else seconds.
    virtual double get_remaining() const;
    virtual double get_duration() const;
    virtual double get_elapsed() const;
    // Sets the duration and starts over.
    virtual void reset(double duration);
};

}  // namespace com::brimlet::tweens::misc
