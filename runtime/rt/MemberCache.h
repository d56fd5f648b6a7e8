#pragma once
// One member reached by name again and again (a tween writing the same field every step): the
// lookup is done once per class of object and reused, with exactly the results of getProperty,
// setProperty and setField (Reflect.h). A class's members are fixed once it is registered, so a
// lookup stays good for as long as the object's class is the same. The caller keeps the name and
// passes the same one on every access.

#include <string>

#include "rt/ClassInfo.h"

namespace rt {

class MemberCache {
public:
    Dynamic getProperty(const Dynamic& obj, const std::string& name);
    void setProperty(const Dynamic& obj, const std::string& name, const Dynamic& value);
    // `o` is not null and `cls` is its class (o->classInfo()), which a caller writing several
    // members of one object finds once.
    void setField(Object* o, const ClassInfo& cls, const std::string& name, double value) {
        resolve(o, cls, name);
        if (!_anonymous && _member && _member->setFieldNumber) _member->setFieldNumber(o, value);
        else setFieldSlow(o, name, value);
    }

private:
    // Looks the name up again when `o`'s class is not the one looked up last.
    void resolve(Object* o, const ClassInfo& cls, const std::string& name) {
        if (&cls != _class) lookUp(o, cls, name);
    }
    void lookUp(Object* o, const ClassInfo& cls, const std::string& name);
    void setFieldSlow(Object* o, const std::string& name, double value);

    const ClassInfo* _class = nullptr;
    const Member* _member = nullptr;  // null when the class has no member of that name
    bool _anonymous = false;          // an anonymous object: its fields are its own, not its class's
};

}  // namespace rt
