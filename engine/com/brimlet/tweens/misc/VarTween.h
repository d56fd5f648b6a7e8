#pragma once
// Moves one numeric property of an object, by name and through its setter, from its value at the
// start to a target value.

#include <string>

#include "com/brimlet/Tween.h"
#include "com/brimlet/tweens/TweenedObject.h"
#include "rt/MemberCache.h"

namespace com::brimlet::tweens::misc {

class VarTween : public Tween {
    BRIM_CLASS(VarTween, Tween)
public:
    VarTween() = default;
    void construct(const rt::Function& complete = nullptr, const rt::Ref<TweenType>& type = nullptr);

    // `object`: anything with members by name. Starts the tween.
    virtual void tween(const rt::Dynamic& object, const std::string& property, double to, double duration,
                       const rt::Function& ease = nullptr);
    void update() override;

protected:
    void parentChanged(bool destroyed) override;
    void applyEnd() override { apply(1); }

private:
    // Writes the value at progress `t`.
    void apply(double t);

    double _range = 0;
    double _start = 0;
    std::string _property;
    TweenedObject _object;
    // `_property` on the class of `_object`, looked up once; `_looked` is the name it was for, since
    // `_property` can be rewritten by name.
    rt::MemberCache _member;
    std::string _looked;
};

}  // namespace com::brimlet::tweens::misc
