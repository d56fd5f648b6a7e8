#include "rt/ClassInfo.h"

#include <algorithm>
#include <memory>

namespace rt {

bool ClassInfo::isSubclassOf(const ClassInfo& other) const noexcept {
    for (const ClassInfo* c = this; c; c = c->_parent)
        if (c == &other) return true;
    return false;
}

const Member* ClassInfo::findMember(const std::string& name) const {
    for (const ClassInfo* c = this; c; c = c->_parent) {
        auto it = c->_memberIndex.find(name);
        if (it != c->_memberIndex.end()) return &c->_members[it->second];
    }
    return nullptr;
}

const Member* ClassInfo::findStatic(const std::string& name) const {
    auto it = _staticIndex.find(name);
    return it == _staticIndex.end() ? nullptr : &_statics[it->second];
}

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

void ClassInfo::addMember(Member m) {
    auto it = _memberIndex.find(m.name);
    if (it != _memberIndex.end()) {
        _members[it->second] = std::move(m);
        return;
    }
    _memberIndex[m.name] = _members.size();
    _members.push_back(std::move(m));
}

void ClassInfo::addStatic(Member m) {
    m.isStatic = true;
    auto it = _staticIndex.find(m.name);
    if (it != _staticIndex.end()) {
        _statics[it->second] = std::move(m);
        return;
    }
    _staticIndex[m.name] = _statics.size();
    _statics.push_back(std::move(m));
}

namespace {

struct Registry {
    std::map<std::string, std::unique_ptr<ClassInfo>> classes;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

ClassInfo* findClass(const std::string& name) {
    auto& cls = registry().classes;
    auto it = cls.find(name);
    return it == cls.end() ? nullptr : it->second.get();
}

ClassInfo& registerClass(const std::string& name, const ClassInfo* parent) {
    auto& slot = registry().classes[name];
    if (!slot) slot = std::make_unique<ClassInfo>(name, parent);
    return *slot;
}

std::vector<const ClassInfo*> allClasses() {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : registry().classes) out.push_back(c.get());
    return out;
}

}  // namespace rt
