#pragma once
// Dynamic values: null, Bool, Int, Float, String, object reference or function.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "rt/Object.h"

namespace rt {

class Dynamic;
using Args = std::vector<Dynamic>;
struct FunctionImpl;

// A callable value. Bound methods compare equal when they bind the same method of the same object,
// so a listener can be removed with a freshly bound copy; a bound method does not keep its object
// alive and does nothing once the object is gone.
class Function {
public:
    Function() = default;
    Function(std::nullptr_t) {}

    // A function of all its arguments as one array; each value made here is its own identity.
    template <class F>
    static Function of(F&& f);
    // Like `of`, marked as taking any number of arguments (called with the array of all of them).
    template <class F>
    static Function variadic(F&& f);
    // obj->method(args...) with arguments converted from dynamic values (see Reflect.h); missing
    // or null arguments take `defaults`, lined up with the last parameters. A null object gives a
    // null function.
    template <class T, class M>
    static Function bind(T* obj, M method, Args defaults);
    // No default argument above: Dynamic is still incomplete here.
    template <class T, class M>
    static Function bind(T* obj, M method);
    // A native Float -> Float function (an ease function): callFloat reaches it without boxing.
    static Function ofFloat(double (*fn)(double));

    Dynamic call(const Args& args) const;
    // Calls with one Float and reads the result as a Float; allocates nothing for ofFloat values.
    double callFloat(double x) const;
    template <class... A>
    Dynamic operator()(A&&... a) const;

    explicit operator bool() const noexcept { return _impl != nullptr; }
    bool isVariadic() const noexcept;
    bool operator==(const Function& o) const noexcept;

    // Identity of a bound method (object, method) or of the closure; used by equality and hashing.
    const void* identityObject() const noexcept;

    std::shared_ptr<const FunctionImpl> impl() const { return _impl; }
    explicit Function(std::shared_ptr<const FunctionImpl> impl) : _impl(std::move(impl)) {}

private:
    std::shared_ptr<const FunctionImpl> _impl;
};

class Dynamic {
public:
    enum class Type { Null, Bool, Int, Float, String, Object, Function };

    Dynamic() noexcept = default;
    Dynamic(std::nullptr_t) noexcept {}
    // Out of line: inlined into callers, the variant's copy and move draw false
    // -Wmaybe-uninitialized warnings from GCC 12 under the sanitizers.
    Dynamic(const Dynamic& o);
    Dynamic(Dynamic&& o) noexcept;
    Dynamic& operator=(const Dynamic& o);
    Dynamic& operator=(Dynamic&& o) noexcept;
    ~Dynamic();
    Dynamic(bool b) : _v(b) {}
    Dynamic(int i) : _v(int32_t(i)) {}
    Dynamic(double d) : _v(d) {}
    Dynamic(const char* s) : _v(std::string(s)) {}
    Dynamic(std::string s) : _v(std::move(s)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Dynamic(const Ref<T>& r) : _v(objectValue(r.get())) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Dynamic(T* p) : _v(objectValue(p)) {}
    Dynamic(Function f) : _v(functionValue(std::move(f))) {}

    Type type() const noexcept { return Type(_v.index()); }
    bool isNull() const noexcept { return _v.index() == 0; }
    bool isBool() const noexcept { return type() == Type::Bool; }
    bool isInt() const noexcept { return type() == Type::Int; }
    bool isFloat() const noexcept { return type() == Type::Float; }
    bool isNumber() const noexcept { return isInt() || isFloat(); }
    bool isString() const noexcept { return type() == Type::String; }
    bool isObject() const noexcept { return type() == Type::Object; }
    bool isFunction() const noexcept { return type() == Type::Function; }

    // Conversions. Numbers convert between Int and Float (Float → Int truncates with toInt);
    // null and non-numbers give 0 / false / "" / null.
    bool asBool() const noexcept;
    int32_t asInt() const noexcept;
    double asFloat() const noexcept;
    const std::string& asString() const;  // "" unless a String; use toString() for the text form
    Ref<Object> asObject() const;
    // The object held, without taking a reference to it; null unless an object.
    Object* objectPointer() const noexcept {
        const Ref<Object>* r = std::get_if<Ref<Object>>(&_v);
        return r ? r->get() : nullptr;
    }
    Function asFunction() const;
    template <class T>
    Ref<T> as() const {
        return dynamicCast<T>(asObject());
    }
    template <class T>
    bool is() const {
        return isObject() && dynamic_cast<T*>(std::get<Ref<Object>>(_v).get()) != nullptr;
    }

    // Text form: Int in decimal, Float with "%.10g", null as "null", objects by their toString().
    std::string toString() const;

    // Value equality for numbers (Int and Float compare by value) and strings, identity otherwise.
    bool operator==(const Dynamic& o) const;
    bool operator!=(const Dynamic& o) const { return !(*this == o); }

private:
    using Value = std::variant<std::monostate, bool, int32_t, double, std::string, Ref<Object>, Function>;
    // A null object or function is null, so a Dynamic holds only live values of those types.
    static Value objectValue(Object* p) {
        if (!p) return Value();
        return Value(std::in_place_index<5>, Ref<Object>(p));
    }
    static Value functionValue(Function f) {
        if (!f) return Value();
        return Value(std::in_place_index<6>, std::move(f));
    }

    Value _v;
};

// Concatenation that writes null as "null".
std::string operator+(const std::string& a, const Dynamic& b);
std::string operator+(const Dynamic& a, const std::string& b);

struct FunctionImpl {
    FunctionImpl() = default;
    FunctionImpl(const FunctionImpl&) = delete;  // owns one count on `weak`
    FunctionImpl& operator=(const FunctionImpl&) = delete;

    std::function<Dynamic(const Args&)> call;
    bool variadic = false;
    // For bound methods: the object and a key for the method, compared by value.
    const void* object = nullptr;
    std::string methodKey;
    WeakControl* weak = nullptr;  // the bound object's liveness; null for closures
    double (*floatFn)(double) = nullptr;  // set by ofFloat
    ~FunctionImpl();
};

template <class F>
Function Function::of(F&& f) {
    auto impl = std::make_shared<FunctionImpl>();
    impl->call = std::forward<F>(f);
    return Function(std::move(impl));
}

template <class F>
Function Function::variadic(F&& f) {
    auto impl = std::make_shared<FunctionImpl>();
    impl->call = std::forward<F>(f);
    impl->variadic = true;
    return Function(std::move(impl));
}

template <class... A>
Dynamic Function::operator()(A&&... a) const {
    return call(Args{Dynamic(std::forward<A>(a))...});
}

}  // namespace rt
