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

private:
    // What one step needs of a tweened name, kept together: a copy of its entries of the arrays
    // below, which are what is read by name.
    struct Var {
        double start = 0;
        double range = 0;
        rt::MemberCache member;
    };

    // What a step reads first, together; the arrays are parallel, one entry per tweened name.
    std::vector<Var> _list;
    TweenedObject _object;
    std::vector<std::string> _vars;
    std::vector<double> _range;
    std::vector<double> _start;
};

}  // namespace com::brimlet::tweens::misc
