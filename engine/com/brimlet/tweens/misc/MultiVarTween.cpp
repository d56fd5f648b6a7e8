#include "com/brimlet/tweens/misc/MultiVarTween.h"

#include "rt/Reflect.h"

namespace com::brimlet::tweens::misc {

BRIM_REFLECT(MultiVarTween, "com.brimlet.tweens.misc.MultiVarTween") {
    r.field("_range", &MultiVarTween::_range)
        .field("_start", &MultiVarTween::_start)
        .field("_vars", &MultiVarTween::_vars)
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
    _object = object;
    _vars.clear();
    _start.clear();
    _range.clear();
    _members.clear();
    _target = duration;
    _ease = ease;
    if (!rt::isObjectValue(values))
        throw rt::Error("Unsupported MultiVar properties container - use Object containing key/value pairs.");
    for (const std::string& p : rt::fieldNames(values)) {
        rt::MemberCache member(p);
        double a = numericStart(member.getProperty(object), p);
        _vars.push_back(p);
        _start.push_back(a);
        _range.push_back(rt::getField(values, p).asFloat() - a);
        _members.push_back(std::move(member));
    }
    start();
}

void MultiVarTween::update() {
    Tween::update();
    if (_object.isNull()) return;
    for (std::size_t i = _vars.size(); i-- > 0;) _members[i].setField(_object, _start[i] + _range[i] * _t);
}

}  // namespace com::brimlet::tweens::misc
