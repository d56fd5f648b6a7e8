#pragma once
// The class registry: every registered class has a qualified name, a parent and its members by name.

#include <functional>
#include <map>
#include <string>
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
};

class ClassInfo {
public:
    ClassInfo(std::string name, const ClassInfo* parent) : _name(std::move(name)), _parent(parent) {}

    const std::string& name() const noexcept { return _name; }
    const ClassInfo* parent() const noexcept { return _parent; }
    bool isSubclassOf(const ClassInfo& other) const noexcept;  // true for the class itself

    // Instance members, looked up through the parents; statics of this class only.
    const Member* findMember(const std::string& name) const;
    const Member* findStatic(const std::string& name) const;
    // Names in declaration order.
    std::vector<std::string> instanceMemberNames() const;
    std::vector<std::string> staticFieldNames() const;
    std::vector<std::string> staticMemberNames() const;

    void addMember(Member m);
    void addStatic(Member m);

    // Reflective creation with an argument array; empty when the class cannot be created so.
    std::function<Ref<Object>(const Args&)> factory;

private:
    std::string _name;
    const ClassInfo* _parent;
    std::vector<Member> _members;
    std::vector<Member> _statics;
    std::map<std::string, std::size_t> _memberIndex;
    std::map<std::string, std::size_t> _staticIndex;
};

// Registry of all classes by qualified name.
ClassInfo* findClass(const std::string& name);
ClassInfo& registerClass(const std::string& name, const ClassInfo* parent);
std::vector<const ClassInfo*> allClasses();

}  // namespace rt
