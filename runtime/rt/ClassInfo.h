#pragma once
// The class registry: every registered class has a qualified name, a parent and its members by name.

#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "rt/Dynamic.h"

namespace rt {

// One member reachable by name. Property access runs `get`/`set`; field access runs
// `getField`/`setField`, which touch storage only and are empty when the member has no storage
// of its own under this name. `call` is set for methods.
struct Member {
    std::string name;
    bool isStatic = false;
    bool isMethod = false;
    std::function<Dynamic(Object*)> get;
    std::function<void(Object*, const Dynamic&)> set;
    std::function<Dynamic(Object*)> getField;
    std::function<void(Object*, const Dynamic&)> setField;
    std::function<Dynamic(Object*, const Args&)> call;
    // `setField` of a number without boxing it; set for Float and Int storage only.
    std::function<void(Object*, double)> setFieldNumber;
    // The class that lists the member, for errors that name it; set when it is added.
    const ClassInfo* owner = nullptr;

    // "com.brimlet.Entity.x": the member as errors name it.
    std::string label() const;
    // A write by name. A member that cannot take it (constant, link, method, property without a
    // setter, marked read-only) raises "<label> is read-only by name". A field write to a property
    // kept in a differently named field leaves it unchanged, as tweens expect.
    void writeProperty(Object* o, const Dynamic& v) const;
    void writeField(Object* o, const Dynamic& v) const;
    [[noreturn]] void refuseWrite() const;
};

class ClassInfo {
public:
    ClassInfo(std::string name, const ClassInfo* parent, const std::type_info* type = nullptr,
              const std::type_info* baseType = nullptr)
        : _name(std::move(name)), _parent(parent), _type(type), _baseType(baseType) {}

    const std::string& name() const noexcept { return _name; }
    const ClassInfo* parent() const noexcept { return _parent; }
    // The C++ class registered under this name and the base it names (BRIM_CLASS), which the
    // parent's type must be; null for a class made by hand.
    const std::type_info* type() const noexcept { return _type; }
    const std::type_info* baseType() const noexcept { return _baseType; }
    bool isSubclassOf(const ClassInfo& other) const noexcept;  // true for the class itself

    // Instance members, looked up through the parents; statics of this class only.
    const Member* findMember(const std::string& name) const;
    const Member* findStatic(const std::string& name) const;
    // Names in declaration order.
    std::vector<std::string> instanceMemberNames() const;
    std::vector<std::string> staticFieldNames() const;
    std::vector<std::string> staticMemberNames() const;

    // A name this class already lists is refused (see registrationErrors); the first listing stays.
    void addMember(Member m);
    void addStatic(Member m);

    // Reflective creation with an argument array; empty when the class cannot be created so.
    std::function<Ref<Object>(const Args&)> factory;

private:
    std::string _name;
    const ClassInfo* _parent;
    const std::type_info* _type;
    const std::type_info* _baseType;
    std::vector<Member> _members;
    std::vector<Member> _statics;
    std::map<std::string, std::size_t> _memberIndex;
    std::map<std::string, std::size_t> _staticIndex;
};

// Registry of all classes by qualified name. A name taken by another class is refused (see
// registrationErrors): the second class gets an entry of its own that findClass does not reach.
ClassInfo* findClass(const std::string& name);
ClassInfo& registerClass(const std::string& name, const ClassInfo* parent, const std::type_info* type = nullptr,
                         const std::type_info* baseType = nullptr);
std::vector<const ClassInfo*> allClasses();

// Misuse found while classes register, before main: a member listed twice or under an empty name,
// a static and an instance member of one name, a class name that is not one, a second class under
// a taken name, more default values than parameters. Registration goes on, so every misuse is
// found at once; checkRegistration() raises them as one error, and the program's start-up
// (checkStartup, Startup.h) stops the program with it.
void registrationError(std::string text);
// A C++ type's name as written in source ("com::brimlet::Entity").
std::string cppTypeName(const std::type_info& type);
const std::vector<std::string>& registrationErrors();
void checkRegistration();

}  // namespace rt
