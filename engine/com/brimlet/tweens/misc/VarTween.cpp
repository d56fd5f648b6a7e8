#include "com/brimlet/tweens/misc/VarTween.h"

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
    _object = object;
    _ease = ease;
    if (!rt::isObjectValue(object)) throw rt::Error("A valid object was not passed.");
    _property = property;
    _member = rt::MemberCache();
    _looked = property;
    double a = numericStart(_member.getProperty(object, property), property);
    _start = a;
    _range = to - a;
    _target = duration;
    start();
}

void VarTween::update() {
    Tween::update();
    if (_looked != _property) {
        _member = rt::MemberCache();
        _looked = _property;
    }
    if (!_object.isNull()) _member.setProperty(_object, _property, _start + _range * _t);
}

}  // namespace com::brimlet::tweens::misc
