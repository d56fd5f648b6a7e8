/*
 * Keeps an anonymous object's fields as name-value pairs in a vector searched linearly. Names keep
 * the order in which they were first set, and every lookup makes one pass over the fields.
 */
#include "rt/DynamicObject.h"

#include "rt/Reflect.h"

namespace rt {

// Registers the class with a zero-argument constructor for reflective creation.
BRIM_REFLECT(DynamicObject, "DynamicObject") { r.constructor<>(); }

DynamicObject::DynamicObject(std::initializer_list<std::pair<std::string, Dynamic>> fields) {
    // A name given twice keeps its first position and takes the later value.
    for (auto& [k, v] : fields) set(k, v);
}

bool DynamicObject::has(const std::string& name) const {
    for (auto& f : _fields)
        if (f.first == name) return true;
    return false;
}

Dynamic DynamicObject::get(const std::string& name) const {
    for (auto& f : _fields)
        if (f.first == name) return f.second;
    return Dynamic();
}

void DynamicObject::set(const std::string& name, const Dynamic& value) {
    for (auto& f : _fields)
        if (f.first == name) {
            f.second = value;
            return;
        }
    _fields.emplace_back(name, value);
}

bool DynamicObject::remove(const std::string& name) {
    for (auto it = _fields.begin(); it != _fields.end(); ++it)
        if (it->first == name) {
            _fields.erase(it);
            return true;
        }
    return false;
}

std::vector<std::string> DynamicObject::names() const {
    std::vector<std::string> out;
    for (auto& f : _fields) out.push_back(f.first);
    return out;
}

std::string DynamicObject::toString() const {
    const std::vector<std::string> keys = names();
    std::string s = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        s += i ? ", " : " ";
        s += keys[i] + " : " + get(keys[i]).toString();
    }
    // Fields a = 1 and b = "x" give "{ a : 1, b : x }". No fields give "{}".
    return s + (keys.empty() ? "}" : " }");
}

}  // namespace rt
