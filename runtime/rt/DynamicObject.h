#pragma once
// An anonymous object: named fields in the order they were added, which can be added, read and
// deleted. A map member read by name is a MapView (MapView.h), which answers the same calls on the
// map itself.

#include <string>
#include <utility>
#include <vector>

#include "rt/BrimClass.h"
#include "rt/Dynamic.h"

namespace rt {

class DynamicObject : public Object {
    BRIM_CLASS(DynamicObject, Object)
public:
    DynamicObject() = default;
    DynamicObject(std::initializer_list<std::pair<std::string, Dynamic>> fields);

    virtual bool has(const std::string& name) const;
    virtual Dynamic get(const std::string& name) const;  // null when absent
    virtual void set(const std::string& name, const Dynamic& value);
    virtual bool remove(const std::string& name);
    virtual std::vector<std::string> names() const;
    std::string toString() const override;

private:
    std::vector<std::pair<std::string, Dynamic>> _fields;
};

}  // namespace rt
