/*
 * Registers MultiVarTween and implements it. tween() reads each named field's current value from
 * the object and its target from `values`. It stores start and range twice: in parallel arrays
 * exposed by name, and in Var records for stepping, with the first NEAR_VARS inline and the rest
 * in `_far`. Each update() advances the base tween and writes start + range * t into every field;
 * applyEnd writes t = 1. `_object` is a TweenedObject, which parentChanged keeps told of the
 * tween's tweener.
 */
#include "com/brimlet/tweens/misc/MultiVarTween.h"

#include "com/brimlet/Tweener.h"
#include "rt/Reflect.h"

namespace com::brimlet::tweens::misc {

BRIM_REFLECT(MultiVarTween, "com.brimlet.tweens.misc.MultiVarTween") {
    // Parallel arrays, one entry per variable: by name they read live and refuse changes.
    r.field("_range", &MultiVarTween::_range, rt::readOnly)
        .field("_start", &MultiVarTween::_start, rt::readOnly)
        .field("_vars", &MultiVarTween::_vars, rt::readOnly)
        .field("_object", &MultiVarTween::_object)
        .method("update", &MultiVarTween::update)
        .method("tween", &MultiVarTween::tween, {rt::Dynamic()})
        .constructor<rt::Function, rt::Ref<TweenType>>({rt::Dynamic(), rt::Dynamic()});
}

void MultiVarTween::construct(const rt::Function& complete, const rt::Ref<TweenType>& type) {
    Tween::construct(0, type, complete, nullptr);
}

void MultiVarTween::tween(const rt::Dynamic& object, const rt::Dynamic& values, double duration,
                          const rt::Function& ease) {
    runLength(duration);
    // The object is replaced and all earlier names cleared before `values` is checked. A bad
    // container therefore throws with the tween already emptied.
    _object.set(object);
    _vars.clear();
    _start.clear();
    _range.clear();
    _far.clear();
    _count = 0;
    _target = duration;
    _ease = ease;
    if (!rt::isObjectValue(values))
        throw rt::Error("Unsupported MultiVar properties container - use Object containing key/value pairs.");
    std::vector<std::string> names = rt::fieldNames(values);
    _vars.reserve(names.size());
    _start.reserve(names.size());
    _range.reserve(names.size());
    if (names.size() > NEAR_VARS) _far.reserve(names.size() - NEAR_VARS);
    for (const std::string& p : names) {
        Var v;
        // Each Var's own MemberCache looks up `p` on the object here and keeps that lookup for the
        // writes.
        double a = numericStart(v.member.getProperty(object, p), p);
        v.start = a;
        // Example: a field at 10 with target 30 gets range 20, so t = 0.5 writes 20.
        v.range = rt::getField(values, p).asFloat() - a;
        _vars.push_back(p);
        _start.push_back(v.start);
        _range.push_back(v.range);
        // With three names, the first two fill `_near[0]` and `_near[1]` and the third goes to
        // `_far[0]`; var(i) maps indexes back the same way.
        if (_count < NEAR_VARS) _near[_count] = v;
        else _far.push_back(v);
        ++_count;
    }
    start();
}

void MultiVarTween::update() {
    Tween::update();
    apply(_t);
}

void MultiVarTween::apply(double t) {
    // The writes are plain field writes: no code runs that could free the object under the walk.
    rt::Object* o = _object.object();
    // No writes once the object has gone.
    if (!o) return;
    const rt::ClassInfo& cls = *_object.objectClass();
    // Walks from the last index down to 0; with `_count` 0 the condition fails at once.
    for (std::size_t i = _count; i-- > 0;) {
        Var& v = var(i);
        v.member.setField(o, cls, _vars[i], v.start + v.range * t);
    }
}

void MultiVarTween::parentChanged(bool destroyed) {
    // The tweened object learns the new tweener, or that it is being destroyed, so it can switch
    // between a counted, plain or weak hold.
    _object.tweenerChanged(parent(), destroyed);
}

}  // namespace com::brimlet::tweens::misc
