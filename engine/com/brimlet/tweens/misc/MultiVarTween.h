#pragma once
// Moves several numeric fields of an object at once, by name. Writes are plain field writes: no
// setter runs, and a property whose value lives in a field of another name is left unchanged.

#include <string>
#include <vector>

#include "com/brimlet/Tween.h"
#include "com/brimlet/tweens/TweenedObject.h"
#include "rt/MemberCache.h"

namespace com::brimlet::tweens::misc {

class MultiVarTween : public Tween {
    BRIM_CLASS(MultiVarTween, Tween)
public:
    MultiVarTween() = default;
    void construct(const rt::Function& complete = nullptr, const rt::Ref<TweenType>& type = nullptr);

    // `values`: an object whose fields name the properties to tween and hold their targets.
    // Starts the tween.
    virtual void tween(const rt::Dynamic& object, const rt::Dynamic& values, double duration,
                       const rt::Function& ease = nullptr);
    void update() override;

protected:
    void parentChanged(bool destroyed) override;
    void applyEnd() override { apply(1); }

private:
    // Writes every field's value at progress `t`.
    void apply(double t);

    // What one step needs of a tweened name, kept together: a copy of its entries of the arrays
    // below, which are what is read by name.
    struct Var {
        double start = 0;
        double range = 0;
        rt::MemberCache member;
    };
    // The first few live in the tween itself, so a step reads no other block of memory for them.
    static constexpr std::size_t NEAR_VARS = 2;
    Var& var(std::size_t i) { return i < NEAR_VARS ? _near[i] : _far[i - NEAR_VARS]; }

    // What a step reads, together and first: one Var per tweened name, and the object, whose
    // pointers lead its members.
    std::size_t _count = 0;
    Var _near[NEAR_VARS];
    std::vector<std::string> _vars;
    TweenedObject _object;
    std::vector<Var> _far;
    // Parallel to `_vars`.
    std::vector<double> _range;
    std::vector<double> _start;
};

}  // namespace com::brimlet::tweens::misc
