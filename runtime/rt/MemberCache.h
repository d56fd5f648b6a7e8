#pragma once
// One member reached by name again and again (a tween writing the same field every step): the
// lookup is done once per class of object and reused, with exactly the results of getProperty,
// setProperty and setField (Reflect.h). A class's members are fixed once it is registered, so a
// lookup stays good for as long as the object's class is the same.

#include <string>

#include "rt/ClassInfo.h"

namespace rt {

class MemberCache {
public:
    MemberCache() = default;
    explicit MemberCache(std::string name) : _name(std::move(name)) {}

    const std::string& name() const noexcept { return _name; }

    Dynamic getProperty(const Dynamic& obj);
    void setProperty(const Dynamic& obj, const Dynamic& value);
    void setField(const Dynamic& obj, const Dynamic& value);

private:
    // Looks the name up again when `o`'s class is not the one looked up last.
    void resolve(Object* o);

    std::string _name;
    const ClassInfo* _class = nullptr;
    const Member* _member = nullptr;  // null when the class has no member of that name
    bool _anonymous = false;          // an anonymous object: its fields are its own, not its class's
};

}  // namespace rt
