#pragma once
// BRIM_CLASS, the line a registered class says in its body (see Reflect.h for the member list).
// It refuses at compile time a base the class does not derive from, or one that skips a registered
// class in between: the registry's parent would not be the class's real parent, and members of the
// skipped class would not be found by name.

#include <type_traits>

#include "rt/ClassInfo.h"

namespace rt {

template <class T>
class ClassBuilder;

namespace detail {

// The registered class nearest above C: every registered class declares (BRIM_CLASS, and Object
// itself) a hidden friend brimNearestRegistered(X*, RegisteredAbove<X>); a call with a C* and
// RegisteredFrom<C> cannot reach C's own, and overload resolution picks the most derived of the rest.
template <class C, class B>
inline constexpr bool namesNearestRegisteredBase =
    std::is_same_v<decltype(brimNearestRegistered(static_cast<C*>(nullptr), RegisteredFrom<C>{})), B*>;

}  // namespace detail
}  // namespace rt

// In the class body: declares the class's registry entry, its trace name and its member list, and
// leaves the body in `public:`.
#define BRIM_CLASS(Cls, Base)                                                                            \
public:                                                                                                  \
    using Super = Base;                                                                                  \
    static ::rt::ClassInfo& staticClass();                                                               \
    const ::rt::ClassInfo& classInfo() const override {                                                  \
        /* A member function body sees the class complete. */                                            \
        static_assert(::std::is_base_of_v<Base, Cls> && !::std::is_same_v<Base, Cls>,                    \
                      "BRIM_CLASS(" #Cls ", " #Base "): " #Cls " does not derive from " #Base);           \
        static_assert(::rt::detail::namesNearestRegisteredBase<Cls, Base>,                               \
                      "BRIM_CLASS(" #Cls ", " #Base "): " #Base                                          \
                      " must be the nearest registered class that " #Cls " derives from");               \
        return staticClass();                                                                            \
    }                                                                                                    \
    static const char* brimTraceClassName() { return staticClass().name().c_str(); }                    \
    /* Defined, so that a class of an unnamed namespace does not leave it declared and unused. */        \
    [[maybe_unused]] friend Cls* brimNearestRegistered(Cls*, ::rt::detail::RegisteredAbove<Cls>) {       \
        return nullptr;                                                                                  \
    }                                                                                                    \
                                                                                                         \
private:                                                                                                 \
    static void brimReflect(::rt::ClassBuilder<Cls>& r);                                                 \
                                                                                                         \
public:
