#pragma once
// A linked list of values: append, push to the front, clear, iterate, test for emptiness.

#include <cstddef>
#include <iterator>
#include <list>

namespace rt {

template <class T>
class LinkedList {
public:
    void add(const T& v) { _items.push_back(v); }
    void push(const T& v) { _items.push_front(v); }
    void clear() { _items.clear(); }
    bool isEmpty() const { return _items.empty(); }
    int length() const { return int(_items.size()); }
    bool remove(const T& v) {
        for (auto it = _items.begin(); it != _items.end(); ++it)
            if (*it == v) {
                _items.erase(it);
                return true;
            }
        return false;
    }
    // Puts [first, last) in place of `count` values from position `pos` (pos + count <= length()).
    template <class It>
    void replace(std::size_t pos, std::size_t count, It first, It last) {
        auto at = std::next(_items.begin(), std::ptrdiff_t(pos));
        at = _items.erase(at, std::next(at, std::ptrdiff_t(count)));
        _items.insert(at, first, last);
    }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }

private:
    std::list<T> _items;
};

}  // namespace rt
