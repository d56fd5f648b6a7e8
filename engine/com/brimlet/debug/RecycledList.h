#pragma once
// The console's lists of entities: a linked list (append, push to the front, clear, iterate) that
// keeps the nodes of the values it clears or removes and reuses them, so a list filled anew every
// frame allocates nothing once it has been that long. A kept node's value is reset at once, so it
// holds no object alive. By name it reads as rt::LinkedList does: a live view, an Array.

#include <cstddef>
#include <iterator>
#include <list>
#include <utility>
#include <vector>

#include "rt/ViewSupport.h"

namespace com::brimlet::debug {

template <class T>
class RecycledList {
public:
    void add(const T& v) { place(_items.end(), v); }
    void push(const T& v) { place(_items.begin(), v); }
    void clear() {
        for (T& v : _items) v = T();
        _spare.splice(_spare.end(), _items);
    }
    bool isEmpty() const { return _items.empty(); }
    int length() const { return int(_items.size()); }
    // Puts [first, last) in place of `count` values from position `pos` (pos + count <= length()).
    template <class It>
    void replace(std::size_t pos, std::size_t count, It first, It last) {
        auto at = std::next(_items.begin(), std::ptrdiff_t(pos));
        for (std::size_t i = 0; i < count; ++i) at = retire(at);
        for (; first != last; ++first) place(at, *first);
    }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }

private:
    using Iterator = typename std::list<T>::iterator;

    void place(Iterator at, const T& v) {
        if (_spare.empty()) {
            _items.insert(at, v);
        } else {
            *_spare.begin() = v;
            _items.splice(at, _spare, _spare.begin());
        }
    }
    // Keeps the node at `it` as a spare; the node after it.
    Iterator retire(Iterator it) {
        const Iterator next = std::next(it);
        *it = T();
        _spare.splice(_spare.end(), _items, it);
        return next;
    }

    std::list<T> _items;
    std::list<T> _spare;
};

}  // namespace com::brimlet::debug

namespace rt {
namespace detail {

template <class E>
struct Sequence<com::brimlet::debug::RecycledList<E>> : ListSequence<com::brimlet::debug::RecycledList<E>, E> {};
template <class E>
struct Storable<com::brimlet::debug::RecycledList<E>> : Storable<E> {};

}  // namespace detail

template <class V>
struct Conv<com::brimlet::debug::RecycledList<V>> {
    static Dynamic to(const com::brimlet::debug::RecycledList<V>& l) {
        return detail::arraySnapshot<V>(l, std::size_t(l.length()));
    }
};

}  // namespace rt
