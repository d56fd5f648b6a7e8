#pragma once
// An array of dynamic values, as arrays appear to code that works by name. A container member read
// by name is an ArrayView (ArrayView.h), which answers the same calls on the member itself: code
// that takes an Array goes through these calls, never around them.

#include <cstddef>
#include <vector>

#include "rt/BrimClass.h"
#include "rt/Dynamic.h"

namespace rt {

class Array : public Object {
    BRIM_CLASS(Array, Object)
public:
    Array() = default;
    explicit Array(std::vector<Dynamic> items) : _items(std::move(items)) {}

    virtual std::size_t size() const { return _items.size(); }
    bool empty() const { return size() == 0; }
    int get_length() const { return int(size()); }
    // Null outside the array.
    virtual Dynamic get(std::size_t i) const { return i < _items.size() ? _items[i] : Dynamic(); }
    // Past the end, the array grows to `i` with nulls first.
    void set(std::size_t i, const Dynamic& v);
    void push(const Dynamic& v) { replace(size(), 0, &v, 1); }
    void insert(std::size_t pos, const Dynamic& v) { replace(pos < size() ? pos : size(), 0, &v, 1); }
    void clear() { replace(0, size(), nullptr, 0); }
    // Removes `count` values from `pos` (negative counts from the end) and returns them.
    Ref<Array> splice(int pos, int count);
    // Every value, copied out.
    std::vector<Dynamic> values() const;
    // First index of a value equal to `v` (value equality for numbers and strings), or -1.
    int indexOf(const Dynamic& v) const;
    std::string toString() const override;

protected:
    // Puts the `n` values at `values` in place of `count` values from `pos` (pos + count <= size()).
    // A view converts every value first, so one that does not fit changes nothing.
    virtual void replace(std::size_t pos, std::size_t count, const Dynamic* values, std::size_t n);

private:
    std::vector<Dynamic> _items;
};

}  // namespace rt
