#pragma once
// What making and destroying a class needs, instantiated from its header alone: its default
// construction (rt::make starts there) where it has one, else its destructor.

#include <type_traits>

namespace makeeach {

template <class T>
void make() {
    if constexpr (std::is_default_constructible_v<T> && std::is_destructible_v<T> && !std::is_abstract_v<T>)
        delete new T();
    else
        [](T* t) { t->~T(); }(nullptr);
}

}  // namespace makeeach
