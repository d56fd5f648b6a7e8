#include "com/brimlet/tweens/TweenedObject.h"

#include <utility>

namespace com::brimlet::tweens {

void TweenedObject::unlink() noexcept {
    if (_weak) rt::WeakControl::release(_weak);
    _weak = nullptr;
}

void TweenedObject::clear() noexcept {
    unlink();
    _object = nullptr;
    _class = nullptr;
}

void TweenedObject::set(const rt::Dynamic& value) {
    // Let go of the old value last: freeing it may run destructors that reach this tween.
    rt::Dynamic old = std::move(_value);
    unlink();
    _value = value;
    _object = _value.objectPointer();
    _class = _object ? &_object->classInfo() : nullptr;
    if (ownedByObject()) _value = nullptr;
}

void TweenedObject::tweenerChanged(const rt::Object* tweener, bool destroyed) {
    const bool wasOwned = ownedByObject();
    _tweener = destroyed ? nullptr : tweener;
    if (destroyed) {
        if (wasOwned) clear();
        return;
    }
    if (!_object) return;  // not an object: the value stays as it is
    if (!object()) {
        // Gone while the link was weak.
        clear();
        return;
    }
    // The old hold goes last, as in set().
    rt::Dynamic old = std::move(_value);
    _value = nullptr;
    unlink();
    if (ownedByObject()) return;
    if (wasOwned) {
        // Leaving the object's own list.
        _weak = _object->weakControl();
        ++_weak->weakRefs;
    } else {
        _value = rt::Dynamic(_object);
    }
}

}  // namespace com::brimlet::tweens
