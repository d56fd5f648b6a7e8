#pragma once
// An array of dynamic values, as arrays appear to code that works by name.

#include <vector>

#include "rt/Reflect.h"

namespace rt {

class Array : public Object {
    BRIM_CLASS(Array, Object)
public:
    Array() = default;
    explicit Array(std::vector<Dynamic> items_) : items(std::move(items_)) {}

    std::vector<Dynamic> items;

    int get_length() const { return int(items.size()); }
    void push(const Dynamic& v) { items.push_back(v); }
    // Removes `count` values from `pos` (negative counts from the end) and returns them.
    Ref<Array> splice(int pos, int count);
    // First index of a value equal to `v` (value equality for numbers and strings), or -1.
    int indexOf(const Dynamic& v) const;
    std::string toString() const override;
};

}  // namespace rt
