/*
 * Registers VarTween, with fields readable and writable by name, and implements it. tween()
 * records the object, reads the property's current value as start and takes range to the target.
 * Each update writes start + range * t through the property's setter, and applyEnd writes the end
 * value.
 */
#include "com/brimlet/tweens/misc/VarTween.h"

#include "com/brimlet/Tweener.h"
#include "rt/Reflect.h"

namespace com::brimlet::tweens::misc {

BRIM_REFLECT(VarTween, "com.brimlet.tweens.misc.VarTween") {
    r.field("_range", &VarTween::_range)
        .field("_start", &VarTween::_start)
        .field("_property", &VarTween::_property)
        .field("_object", &VarTween::_object)
        .method("update", &VarTween::update)
        .method("tween", &VarTween::tween, {rt::Dynamic()})
        .constructor<rt::Function, rt::Ref<TweenType>>({rt::Dynamic(), rt::Dynamic()});
}

void VarTween::construct(const rt::Function& complete, const rt::Ref<TweenType>& type) {
    Tween::construct(0, type, complete, nullptr);
}

void VarTween::tween(const rt::Dynamic& object, const std::string& property, double to, double duration,
                     const rt::Function& ease) {
    runLength(duration);
    _object.set(object);
    _ease = ease;
    // The check runs after the object and ease are set, so a non-object still replaces the held
    // object before the throw.
    if (!rt::isObjectValue(object)) throw rt::Error("A valid object was not passed.");
    _property = property;
    _member = rt::MemberCache();
    _looked = property;
    // The lookup made here is kept in `_member`, and `_looked` records that it was for this name.
    double a = numericStart(_member.getProperty(object, property), property);
    _start = a;
    // Example: from 10 to 4 gives range -6, so t = 0.5 writes 7.
    _range = to - a;
    _target = duration;
    start();
}

void VarTween::update() {
    Tween::update();
    apply(_t);
}

void VarTween::apply(double t) {
    // A stale cache is dropped; the next setProperty looks the new name up again.
    if (_looked != _property) {
        _member = rt::MemberCache();
        _looked = _property;
    }
    // Held for the setter's run, which may drop the other holds on the object.
    rt::Dynamic object = _object.value();
    // A null value means the object has gone, and the write is skipped.
    if (!object.isNull()) _member.setProperty(object, _property, _start + _range * t);
}

void VarTween::parentChanged(bool destroyed) {
    _object.tweenerChanged(parent(), destroyed);
}

}  // namespace com::brimlet::tweens::misc
