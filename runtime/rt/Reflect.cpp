/*
 * Carries out the by-name access declared in Reflect.h. Each instance operation first hands an
 * anonymous object to its own get, set, has or names; otherwise it looks the name up in the
 * object's registered class and runs that Member's functions. Statics go through the class's
 * static table, and objects are made through its factory.
 */
#include "rt/Reflect.h"

#include "rt/Array.h"
#include "rt/DynamicObject.h"
#include "rt/Enum.h"

namespace rt {

namespace {

// Stores the value's object in out (null for a non-object) and returns its class's member of that
// name, or null when there is no object or no such member.
const Member* instanceMember(const Dynamic& obj, const std::string& name, Object*& out) {
    out = obj.asObject().get();
    if (!out) return nullptr;
    return out->classInfo().findMember(name);
}

}  // namespace

Dynamic getProperty(const Dynamic& obj, const std::string& name) {
    if (auto d = obj.as<DynamicObject>()) return d->get(name);
    Object* o;
    const Member* m = instanceMember(obj, name, o);
    return (m && m->get) ? m->get(o) : Dynamic();
}

void setProperty(const Dynamic& obj, const std::string& name, const Dynamic& value) {
    if (auto d = obj.as<DynamicObject>()) return d->set(name, value);
    Object* o;
    const Member* m = instanceMember(obj, name, o);
    if (m) m->writeProperty(o, value);
}

Dynamic getField(const Dynamic& obj, const std::string& name) {
    if (auto d = obj.as<DynamicObject>()) return d->get(name);
    Object* o;
    const Member* m = instanceMember(obj, name, o);
    if (!m) return Dynamic();
    // Storage is read first. A method reads as its bound form, while a property stored under
    // another name, or a computed member, has no getField and reads as null here.
    if (m->getField) return m->getField(o);
    if (m->isMethod) return m->get(o);
    return Dynamic();
}

void setField(const Dynamic& obj, const std::string& name, const Dynamic& value) {
    if (auto d = obj.as<DynamicObject>()) return d->set(name, value);
    Object* o;
    const Member* m = instanceMember(obj, name, o);
    if (m) m->writeField(o, value);
}

bool hasField(const Dynamic& obj, const std::string& name) {
    if (auto d = obj.as<DynamicObject>()) return d->has(name);
    Object* o;
    return instanceMember(obj, name, o) != nullptr;
}

std::vector<std::string> fieldNames(const Dynamic& obj) {
    if (auto d = obj.as<DynamicObject>()) return d->names();
    std::vector<std::string> out;
    if (Object* o = obj.asObject().get()) {
        const ClassInfo& cls = o->classInfo();
        for (const std::string& n : cls.instanceMemberNames())
            if (const Member* m = cls.findMember(n); m && m->getField && !m->isMethod) out.push_back(n);
    }
    return out;
}

Dynamic callMethod(const Dynamic& obj, const std::string& name, const Args& args) {
    Object* o;
    const Member* m = instanceMember(obj, name, o);
    // A registered method is called directly; otherwise the property read, which also covers an
    // anonymous object's fields, may yield a function to call.
    if (m && m->call) return m->call(o, args);
    // A field holding a function value is called too.
    Dynamic f = getProperty(obj, name);
    if (f.isFunction()) return f.asFunction().call(args);
    return Dynamic();
}

Dynamic getStatic(const ClassInfo& cls, const std::string& name) {
    const Member* m = cls.findStatic(name);
    return (m && m->get) ? m->get(nullptr) : Dynamic();
}

void setStatic(const ClassInfo& cls, const std::string& name, const Dynamic& value) {
    const Member* m = cls.findStatic(name);
    if (m) m->writeProperty(nullptr, value);
}

Dynamic callStatic(const ClassInfo& cls, const std::string& name, const Args& args) {
    const Member* m = cls.findStatic(name);
    if (!m) return Dynamic();
    if (m->call) return m->call(nullptr, args);
    // A static with no call, such as a stored callback, is called through its value when that
    // value is a function.
    Dynamic f = m->get ? m->get(nullptr) : Dynamic();
    return f.isFunction() ? f.asFunction().call(args) : Dynamic();
}

Ref<Object> createInstance(const ClassInfo& cls, const Args& args) {
    return cls.factory ? cls.factory(args) : Ref<Object>();
}

bool isObjectValue(const Dynamic& v) {
    // Strings count because members are reached on them by name; enumeration values, though
    // objects, do not.
    if (v.isString()) return true;
    return v.isObject() && !v.is<EnumValue>();
}

bool isArray(const Dynamic& v) { return v.is<Array>(); }

}  // namespace rt
