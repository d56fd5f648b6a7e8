#include "rt/Object.h"

#include "rt/ClassInfo.h"

namespace rt {

void WeakControl::release(WeakControl* c) noexcept {
    if (--c->weakRefs == 0) delete c;
}

Object::~Object() {
    if (_weak) {
        _weak->alive = false;
        WeakControl::release(_weak);
    }
}

ClassInfo& Object::staticClass() {
    static ClassInfo& info = registerClass("Object", nullptr, &typeid(Object));
    return info;
}

[[maybe_unused]] static const ClassInfo& objectRegistered = Object::staticClass();

const std::string& Object::className() const { return classInfo().name(); }

bool Object::isInstanceOf(const ClassInfo& cls) const { return classInfo().isSubclassOf(cls); }

std::string Object::toString() const { return className(); }

void Object::destroy() const noexcept {
    // Weak links and bound methods see the object as gone before any destructor runs, and a Ref
    // taken to it while it is being destroyed can no longer bring the count back to 0.
    if (_weak) _weak->alive = false;
    _refs = -(1 << 30);
    delete this;
}

WeakControl* Object::weakControl() const {
    if (!_weak) _weak = new WeakControl();
    return _weak;
}

}  // namespace rt
