/*
 * Reuses the lookup that MemberCache.h keeps for one name. An access whose class differs from the
 * last one records that class, whether the object is anonymous, and its member; later accesses
 * with the same class skip the name search.
 */
#include "rt/MemberCache.h"

#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

namespace rt {

void MemberCache::lookUp(Object* o, const ClassInfo& cls, const std::string& name) {
    _class = &cls;
    _anonymous = dynamic_cast<DynamicObject*>(o) != nullptr;
    _member = _anonymous ? nullptr : _class->findMember(name);
}

Dynamic MemberCache::getProperty(const Dynamic& obj, const std::string& name) {
    Ref<Object> o = obj.asObject();
    // A value with no object is never cached; it goes to the plain rt::getProperty, which looks
    // the name up each time.
    if (!o) return rt::getProperty(obj, name);
    resolve(o.get(), o->classInfo(), name);
    if (_anonymous) return static_cast<DynamicObject*>(o.get())->get(name);
    return (_member && _member->get) ? _member->get(o.get()) : Dynamic();
}

void MemberCache::setProperty(const Dynamic& obj, const std::string& name, const Dynamic& value) {
    Ref<Object> o = obj.asObject();
    if (!o) return;
    resolve(o.get(), o->classInfo(), name);
    if (_anonymous) return static_cast<DynamicObject*>(o.get())->set(name, value);
    // An absent member takes no write.
    if (_member) _member->writeProperty(o.get(), value);
}

void MemberCache::setFieldSlow(Object* o, const std::string& name, double value) {
    if (_anonymous) return static_cast<DynamicObject*>(o)->set(name, value);
    if (_member) _member->writeField(o, value);
}

}  // namespace rt
