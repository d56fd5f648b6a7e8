#pragma once
// An anonymous object: named fields in the order they were added, which can be added, read and deleted.

#include <string>
#include <utility>
#include <vector>

#include "rt/Reflect.h"

namespace rt {

class DynamicObject : public Object {
    BRIM_CLASS(DynamicObject, Object)
public:
    DynamicObject() = default;
    DynamicObject(std::initializer_list<std::pair<std::string, Dynamic>> fields);

    bool has(const std::string& name) const;
    Dynamic get(const std::string& name) const;  // null when absent
    void set(const std::string& name, const Dynamic& value);
    bool remove(const std::string& name);
    std::vector<std::string> names() const;
    const std::vector<std::pair<std::string, Dynamic>>& entries() const { return _fields; }
    std::string toString() const override;

private:
    std::vector<std::pair<std::string, Dynamic>> _fields;
};

}  // namespace rt
