#include "rt/Object.h"

#include "rt/ClassInfo.h"

namespace rt {

Object::~Object() {
    if (_weak) {
        _weak->alive = false;
        if (_weak->weakRefs == 0) delete _weak;
    }
}

ClassInfo& Object::staticClass() {
    static ClassInfo& info = registerClass("Object", nullptr);
    return info;
}

[[maybe_unused]] static const ClassInfo& objectRegistered = Object::staticClass();

const std::string& Object::className() const { return classInfo().name(); }

bool Object::isInstanceOf(const ClassInfo& cls) const { return classInfo().isSubclassOf(cls); }

std::string Object::toString() const { return className(); }

WeakControl* Object::weakControl() const {
    if (!_weak) _weak = new WeakControl();
    return _weak;
}

}  // namespace rt
