/*
 * Converts between Dynamic values and C++ parameter and result types through the Conv
 * specializations, and uses them to call C++ member or free functions with an argument array.
 * MethodTraits reads a function pointer's parameter types, with references and const stripped, and
 * its arity. invokeWith converts each argument with argAt, filling missing or null ones from the
 * defaults, then calls the function and boxes its result, or gives null for void. Function::bind
 * wraps invokeMethod in a closure that checks the bound object's liveness record before each call.
 */
#pragma once
// Conversions between dynamic values and C++ types, and calls of C++ methods with dynamic arguments.

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "rt/Dynamic.h"

namespace rt {

template <class T>
struct Conv;

template <>
struct Conv<Dynamic> {
    static Dynamic to(const Dynamic& v) { return v; }
    static Dynamic from(const Dynamic& v) { return v; }
};
template <>
struct Conv<bool> {
    static Dynamic to(bool v) { return Dynamic(v); }
    static bool from(const Dynamic& v) { return v.asBool(); }
};
template <>
struct Conv<int> {
    static Dynamic to(int v) { return Dynamic(v); }
    static int from(const Dynamic& v) { return v.asInt(); }
};
template <>
struct Conv<double> {
    static Dynamic to(double v) { return Dynamic(v); }
    static double from(const Dynamic& v) { return v.asFloat(); }
};
template <>
struct Conv<std::string> {
    static Dynamic to(const std::string& v) { return Dynamic(v); }
    // A null string stays "" here; callers that must tell null apart take a Dynamic.
    static std::string from(const Dynamic& v) { return v.isString() ? v.asString() : (v.isNull() ? std::string() : v.toString()); }
};
template <>
struct Conv<Function> {
    static Dynamic to(const Function& v) { return Dynamic(v); }
    static Function from(const Dynamic& v) { return v.asFunction(); }
};
template <class T>
struct Conv<Ref<T>> {
    static Dynamic to(const Ref<T>& v) { return Dynamic(v); }
    static Ref<T> from(const Dynamic& v) { return v.as<T>(); }
};
template <>
struct Conv<float> {
    static Dynamic to(float v) { return Dynamic(double(v)); }
    static float from(const Dynamic& v) { return float(v.asFloat()); }
};
// 32-bit patterns such as 0xAARRGGBB: an Int holds the same bits; a Float in [0, 2^32) its value.
template <>
struct Conv<uint32_t> {
    // A value above 2^31-1 becomes a negative Int with the same bits: 0xFFFFFFFF is stored as Int
    // -1.
    static Dynamic to(uint32_t v) { return Dynamic(int32_t(v)); }
    static uint32_t from(const Dynamic& v) {
        double d = v.asFloat();
        // A Float such as 3000000000.0 converts by value. An Int, or a Float outside the range, is
        // read with asInt and its bits kept, so Int -1 gives 0xFFFFFFFF.
        if (v.isFloat() && d >= 0 && d < 4294967296.0) return uint32_t(d);
        return uint32_t(v.asInt());
    }
};
template <class T>
struct Conv<T*> {
    static Dynamic to(T* v) { return Dynamic(v); }
    // Valid while the argument array that holds the object lives (the call's duration).
    static T* from(const Dynamic& v) { return dynamic_cast<T*>(v.asObject().get()); }
};

// Strips references and const, so a parameter declared const std::string& is converted with
// Conv<std::string>.
template <class T>
using Bare = std::remove_cvref_t<T>;

namespace detail {

template <class T>
struct MethodTraits;
template <class C, class R, class... P>
struct MethodTraits<R (C::*)(P...)> {
    using Class = C;
    using Result = R;
    using Params = std::tuple<Bare<P>...>;
    static constexpr std::size_t arity = sizeof...(P);
};
// The const and noexcept forms of a member function reuse the traits of the plain form.
template <class C, class R, class... P>
struct MethodTraits<R (C::*)(P...) const> : MethodTraits<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct MethodTraits<R (C::*)(P...) noexcept> : MethodTraits<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct MethodTraits<R (C::*)(P...) const noexcept> : MethodTraits<R (C::*)(P...)> {};
template <class R, class... P>
struct MethodTraits<R (*)(P...) noexcept> : MethodTraits<R (*)(P...)> {};
template <class R, class... P>
struct MethodTraits<R (*)(P...)> {
    using Result = R;
    using Params = std::tuple<Bare<P>...>;
    static constexpr std::size_t arity = sizeof...(P);
};

// Argument i from `args`, or its default when missing or null. Defaults line up with the last
// parameters (a method of 4 parameters with 2 defaults has them for parameters 2 and 3).
template <class P>
P argAt(const Args& args, std::size_t i, std::size_t arity, const Args& defaults) {
    // An index past the end of the array counts as a missing argument.
    const Dynamic* v = i < args.size() ? &args[i] : nullptr;
    if (!v || v->isNull()) {
        // Defaults cover the parameters from arity - defaults.size() onward. With arity 4 and 2
        // defaults, first is 2, so a missing argument 3 takes defaults[1]. With more defaults than
        // parameters the check fails and no default is used.
        std::size_t first = arity - defaults.size();
        if (defaults.size() <= arity && i >= first) return Conv<P>::from(defaults[i - first]);
        // A missing Dynamic parameter stays null. Other types get their conversion of null, such
        // as 0, false or an empty string.
        if constexpr (std::is_same_v<P, Dynamic>) return Dynamic();
        else return Conv<P>::from(Dynamic());
    }
    return Conv<P>::from(*v);
}

template <class Call, class Params, std::size_t... I>
Dynamic invokeWith(const Call& call, const Args& args, const Args& defaults, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    using R = decltype(call(argAt<std::tuple_element_t<I, Params>>(args, I, n, defaults)...));
    if constexpr (std::is_void_v<R>) {
        call(argAt<std::tuple_element_t<I, Params>>(args, I, n, defaults)...);
        return Dynamic();
    } else {
        // Bare<R> lets a result such as const std::string& be boxed by Conv<std::string>.
        return Conv<Bare<R>>::to(call(argAt<std::tuple_element_t<I, Params>>(args, I, n, defaults)...));
    }
}

}  // namespace detail

// Calls obj->method with dynamic arguments; missing or null arguments take `defaults`.
template <class T, class M>
Dynamic invokeMethod(T* obj, M method, const Args& args, const Args& defaults = {}) {
    using Tr = detail::MethodTraits<M>;
    // decltype(auto) keeps a reference result as a reference until invokeWith converts it.
    auto call = [obj, method](auto&&... a) -> decltype(auto) { return (obj->*method)(std::forward<decltype(a)>(a)...); };
    return detail::invokeWith<decltype(call), typename Tr::Params>(call, args, defaults,
                                                                   std::make_index_sequence<Tr::arity>{});
}

// Calls a free or static function with dynamic arguments, as invokeMethod does.
template <class F>
Dynamic invokeFunction(F* fn, const Args& args, const Args& defaults = {}) {
    using Tr = detail::MethodTraits<F*>;
    auto call = [fn](auto&&... a) -> decltype(auto) { return fn(std::forward<decltype(a)>(a)...); };
    return detail::invokeWith<decltype(call), typename Tr::Params>(call, args, defaults,
                                                                   std::make_index_sequence<Tr::arity>{});
}

template <class T, class M>
Function Function::bind(T* obj, M method, Args defaults) {
    static_assert(std::is_base_of_v<Object, T>, "bound methods belong to registered objects");
    if (!obj) return Function();
    auto impl = std::make_shared<FunctionImpl>();
    // The object's address is part of the binding's identity, which Function::operator== compares.
    impl->object = static_cast<const Object*>(obj);
    // The member pointer's bytes form the method key, so two bindings of one method on one object
    // get equal keys.
    impl->methodKey.assign(reinterpret_cast<const char*>(&method), sizeof(M));
    // Takes one count on the object's liveness record. The FunctionImpl destructor releases it,
    // which is why FunctionImpl cannot be copied.
    WeakControl* w = obj->weakControl();
    ++w->weakRefs;
    impl->weak = w;
    impl->call = [obj, method, w, defaults = std::move(defaults)](const Args& a) -> Dynamic {
        // The function can outlive its object, so the alive flag is checked and a call then
        // returns null without touching the object.
        if (!w->alive) return Dynamic();
        return invokeMethod(obj, method, a, defaults);
    };
    return Function(std::move(impl));
}

template <class T, class M>
Function Function::bind(T* obj, M method) {
    return bind(obj, method, Args());
}

}  // namespace rt
