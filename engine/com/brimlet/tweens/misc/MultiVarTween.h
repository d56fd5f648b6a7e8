#pragma once
// Moves several numeric fields of an object at once, by name. Writes are plain field writes: no
// setter runs, and a property whose value lives in a field of another name is left unchanged.

#include <string>
#include <vector>

#include "com/brimlet/Tween.h"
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

private:
    // Parallel, one entry per tweened name.
    std::vector<double> _range;
    std::vector<double> _start;
    std::vector<std::string> _vars;
    rt::Dynamic _object;
    std::vector<rt::MemberCache> _members;  // each of `_vars`, looked up once per class of `_object`
};

}  // namespace com::brimlet::tweens::misc
