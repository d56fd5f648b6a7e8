/*
 * Keeps the process-wide registry of classes known by name, and each class's members and statics.
 * registerClass files a ClassInfo under a dotted name; addMember and addStatic fill its name
 * indexes. Lookups walk the parent chain for instance members, but never for statics. Registration
 * mistakes are recorded, not thrown, until checkRegistration raises them all as one Error. A
 * refused class still gets a ClassInfo it can use.
 */
#include "rt/ClassInfo.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "rt/Error.h"

namespace rt {

// A class counts as a subclass of itself; the walk ends at a class with no parent.
bool ClassInfo::isSubclassOf(const ClassInfo& other) const noexcept {
    for (const ClassInfo* c = this; c; c = c->_parent)
        if (c == &other) return true;
    return false;
}

// The nearest class is searched first, so a member hides a parent's member of the same name.
const Member* ClassInfo::findMember(const std::string& name) const {
    for (const ClassInfo* c = this; c; c = c->_parent) {
        auto it = c->_memberIndex.find(name);
        if (it != c->_memberIndex.end()) return &c->_members[it->second];
    }
    return nullptr;
}

// Only this class's own statics are searched, never a parent's.
const Member* ClassInfo::findStatic(const std::string& name) const {
    auto it = _staticIndex.find(name);
    return it == _staticIndex.end() ? nullptr : &_statics[it->second];
}

// Names run from the root class down, each listed once: a name a subclass declares again keeps its
// parent's place.
std::vector<std::string> ClassInfo::instanceMemberNames() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->_parent) chain.push_back(c);
    std::vector<std::string> names;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const Member& m : (*it)->_members)
            if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    return names;
}

std::vector<std::string> ClassInfo::staticFieldNames() const {
    // Static functions count as static fields, as code that looks up "main" by name expects.
    return staticMemberNames();
}

std::vector<std::string> ClassInfo::staticMemberNames() const {
    std::vector<std::string> names;
    for (const Member& m : _statics) names.push_back(m.name);
    return names;
}

std::string Member::label() const { return owner ? owner->name() + "." + name : name; }

void Member::refuseWrite() const { throw Error(label() + " is read-only by name"); }

void Member::writeProperty(Object* o, const Dynamic& v) const {
    if (!set) refuseWrite();
    set(o, v);
}

// setField comes first. A non-method with only a property setter is skipped without error.
// Methods, and members with neither, raise the read-only error.
void Member::writeField(Object* o, const Dynamic& v) const {
    if (setField) return setField(o, v);
    if (set && !isMethod) return;  // storage under another name
    refuseWrite();
}

namespace {

// On true the caller drops the member, and the error is already recorded.
bool refusesName(const std::string& cls, const Member& m, const std::map<std::string, std::size_t>& other,
                 const char* kind) {
    if (m.name.empty()) {
        registrationError(cls + " lists " + kind + " with an empty name");
        return true;
    }
    // One name, two members: by name the static would hide the instance member, or the reverse.
    if (other.count(m.name)) {
        registrationError(cls + " lists \"" + m.name + "\" as both a static and an instance member");
        return true;
    }
    return false;
}

}  // namespace

void ClassInfo::addMember(Member m) {
    m.owner = this;
    if (refusesName(_name, m, _staticIndex, "a member")) return;
    // A duplicate keeps the first registration; the second is dropped.
    if (_memberIndex.count(m.name)) {
        registrationError(_name + " lists the member \"" + m.name + "\" twice");
        return;
    }
    // The index holds slots in _members, which here only grows, so a slot never goes stale.
    _memberIndex[m.name] = _members.size();
    _members.push_back(std::move(m));
}

void ClassInfo::addStatic(Member m) {
    m.isStatic = true;
    m.owner = this;
    if (refusesName(_name, m, _memberIndex, "a static member")) return;
    if (_staticIndex.count(m.name)) {
        registrationError(_name + " lists the static member \"" + m.name + "\" twice");
        return;
    }
    _staticIndex[m.name] = _statics.size();
    _statics.push_back(std::move(m));
}

namespace {

// Each ClassInfo is held by unique_ptr, so a pointer from findClass or registerClass stays put
// while the map grows.
struct Registry {
    std::map<std::string, std::unique_ptr<ClassInfo>> classes;
    // Classes refused under a taken name: alive for their class's sake, not found by name.
    std::vector<std::unique_ptr<ClassInfo>> refused;
    std::vector<std::string> errors;
};

Registry& registry() {
    // Built on first use, so registrations run from static initializers in any file find it ready.
    static Registry r;
    return r;
}

}  // namespace

ClassInfo* findClass(const std::string& name) {
    auto& cls = registry().classes;
    auto it = cls.find(name);
    return it == cls.end() ? nullptr : it->second.get();
}

namespace {

// Dot-separated parts, none empty: "com.brimlet.Entity", "Array".
bool isClassName(const std::string& name) {
    // "a.b" and "Array" pass; "", ".a", "a." and "a..b" fail.
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    return name.find("..") == std::string::npos;
}

}  // namespace

ClassInfo& registerClass(const std::string& name, const ClassInfo* parent, const std::type_info* type,
                         const std::type_info* baseType) {
    Registry& r = registry();
    // A bad name is recorded and the class is kept among the refused, so the caller still gets an
    // entry.
    if (!isClassName(name)) {
        registrationError((type ? cppTypeName(*type) : std::string("a class")) + " is registered under \"" + name +
                          "\", which is not a class name (parts between dots, none empty)");
        r.refused.push_back(std::make_unique<ClassInfo>(name, parent, type, baseType));
        return *r.refused.back();
    }
    // operator[] makes an empty slot the first time a name is seen.
    auto& slot = r.classes[name];
    if (!slot) {
        slot = std::make_unique<ClassInfo>(name, parent, type, baseType);
        return *slot;
    }
    // The first registration keeps the name; the error names both C++ types.
    const std::string first = slot->type() ? cppTypeName(*slot->type()) : "another class";
    const std::string second = type ? cppTypeName(*type) : "another class";
    registrationError("\"" + name + "\" is registered by two classes, " + first + " and " + second);
    r.refused.push_back(std::make_unique<ClassInfo>(name, parent, type, baseType));
    return *r.refused.back();
}

std::vector<const ClassInfo*> allClasses() {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : registry().classes) out.push_back(c.get());
    return out;
}

void registrationError(std::string text) { registry().errors.push_back(std::move(text)); }

const std::vector<std::string>& registrationErrors() { return registry().errors; }

// The errors are never cleared, so each later call throws again. Two errors X and Y give "Class
// registration: X; Y".
void checkRegistration() {
    const auto& errors = registry().errors;
    if (errors.empty()) return;
    std::string text = "Class registration: " + errors.front();
    for (std::size_t i = 1; i < errors.size(); ++i) text += "; " + errors[i];
    throw Error(text);
}

std::string cppTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns malloc'd memory or null; on failure the raw mangled name is used, and
    // free(nullptr) does nothing.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && readable) ? readable : type.name();
    std::free(readable);
    return out;
}

}  // namespace rt
