/*
 * Array's operations built on the virtual hooks size, get and replace, so a view that overrides
 * those hooks gets the same set, splice, indexOf and toString on its own member. Every change goes
 * through replace.
 */
#include "rt/Array.h"

#include "rt/Reflect.h"

#include <algorithm>

namespace rt {

BRIM_REFLECT(Array, "Array") {
    r.property("length", &Array::get_length)
        .method("push", &Array::push)
        .method("splice", &Array::splice)
        .method("indexOf", &Array::indexOf)
        .constructor<>();
}

void Array::set(std::size_t i, const Dynamic& v) {
    const std::size_t n = size();
    if (i < n) return replace(i, 1, &v, 1);
    // Size 2, set(5, v): three nulls and then v are added in one replace, landing at indexes 2 to
    // 5.
    std::vector<Dynamic> grown(i - n);
    grown.push_back(v);
    replace(n, 0, grown.data(), grown.size());
}

Ref<Array> Array::splice(int pos, int count) {
    const int n = get_length();
    // On 5 values, splice(-2, 9) starts at 3, clamps the count to 2 and removes the last two; a
    // negative count removes nothing.
    if (pos < 0) pos = std::max(0, n + pos);
    pos = std::min(pos, n);
    if (count < 0) count = 0;
    count = std::min(count, n - pos);
    std::vector<Dynamic> removed;
    removed.reserve(std::size_t(count));
    // Values are read through get before replace removes them, so a view hands back its own
    // conversions.
    for (int i = pos; i < pos + count; ++i) removed.push_back(get(std::size_t(i)));
    replace(std::size_t(pos), std::size_t(count), nullptr, 0);
    return make<Array>(std::move(removed));
}

std::vector<Dynamic> Array::values() const {
    std::vector<Dynamic> out;
    const std::size_t n = size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(get(i));
    return out;
}

int Array::indexOf(const Dynamic& v) const {
    const std::size_t n = size();
    for (std::size_t i = 0; i < n; ++i)
        if (get(i) == v) return int(i);
    return -1;
}

std::string Array::toString() const {
    std::string s = "[";
    const std::size_t n = size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ",";
        s += get(i).toString();
    }
    return s + "]";
}

void Array::replace(std::size_t pos, std::size_t count, const Dynamic* values, std::size_t n) {
    const auto at = _items.begin() + std::ptrdiff_t(pos);
    // A one-for-one change assigns in place instead of erasing and inserting.
    if (count == 1 && n == 1) {
        *at = *values;
        return;
    }
    _items.erase(at, at + std::ptrdiff_t(count));
    _items.insert(_items.begin() + std::ptrdiff_t(pos), values, values + n);
}

}  // namespace rt
