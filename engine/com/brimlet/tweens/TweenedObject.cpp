#include "com/brimlet/tweens/TweenedObject.h"

#include <utility>

namespace com::brimlet::tweens {

void TweenedObject::set(const rt::Dynamic& value) {
    // Let go of the old value last: freeing it may run destructors that reach this tween.
    rt::Dynamic old = std::move(_value);
    _value = value;
    _object = _value.objectPointer();
    _class = _object ? &_object->classInfo() : nullptr;
    if (unheld()) _value = nullptr;
}

void TweenedObject::tweenerChanged(const rt::Object* tweener, bool destroyed) {
    if (destroyed) {
        if (unheld()) {
            _object = nullptr;
            _class = nullptr;
        }
        _tweener = nullptr;
        return;
    }
    const bool was = unheld();
    _tweener = tweener;
    if (was == unheld()) return;
    if (was) {
        _value = rt::Dynamic(_object);
    } else {
        // The hold goes last, as in set().
        rt::Dynamic old = std::move(_value);
        _value = nullptr;
    }
}

}  // namespace com::brimlet::tweens
