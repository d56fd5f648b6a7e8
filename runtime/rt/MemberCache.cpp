#include "rt/MemberCache.h"

#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

namespace rt {

void MemberCache::resolve(Object* o) {
    const ClassInfo* cls = &o->classInfo();
    if (cls == _class) return;
    _class = cls;
    _anonymous = dynamic_cast<DynamicObject*>(o) != nullptr;
    _member = _anonymous ? nullptr : cls->findMember(_name);
}

Dynamic MemberCache::getProperty(const Dynamic& obj) {
    Ref<Object> o = obj.asObject();
    if (!o) return rt::getProperty(obj, _name);
    resolve(o.get());
    if (_anonymous) return static_cast<DynamicObject*>(o.get())->get(_name);
    return (_member && _member->get) ? _member->get(o.get()) : Dynamic();
}

void MemberCache::setProperty(const Dynamic& obj, const Dynamic& value) {
    Ref<Object> o = obj.asObject();
    if (!o) return;
    resolve(o.get());
    if (_anonymous) return static_cast<DynamicObject*>(o.get())->set(_name, value);
    // An absent member or one without a setter takes no write.
    if (_member && _member->set) _member->set(o.get(), value);
}

void MemberCache::setField(const Dynamic& obj, const Dynamic& value) {
    Ref<Object> o = obj.asObject();
    if (!o) return;
    resolve(o.get());
    if (_anonymous) return static_cast<DynamicObject*>(o.get())->set(_name, value);
    // No storage under this name (a property kept in another field, a method): nothing is written.
    if (_member && _member->setField) _member->setField(o.get(), value);
}

}  // namespace rt
