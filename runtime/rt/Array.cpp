#include "rt/Array.h"

#include <algorithm>

namespace rt {

BRIM_REFLECT(Array, "Array") {
    r.property("length", &Array::get_length)
        .method("push", &Array::push)
        .method("splice", &Array::splice)
        .method("indexOf", &Array::indexOf)
        .constructor<>();
}

Ref<Array> Array::splice(int pos, int count) {
    int n = int(items.size());
    if (pos < 0) pos = std::max(0, n + pos);
    pos = std::min(pos, n);
    if (count < 0) count = 0;
    count = std::min(count, n - pos);
    auto removed = make<Array>(std::vector<Dynamic>(items.begin() + pos, items.begin() + pos + count));
    items.erase(items.begin() + pos, items.begin() + pos + count);
    return removed;
}

int Array::indexOf(const Dynamic& v) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == v) return int(i);
    return -1;
}

std::string Array::toString() const {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) s += ",";
        s += items[i].toString();
    }
    return s + "]";
}

}  // namespace rt
