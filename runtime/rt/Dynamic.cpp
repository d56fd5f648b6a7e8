/*
 * Implements the non-template parts of Function and Dynamic: calling, identity and equality of
 * functions, and the conversions, text form and equality of dynamic values. A Function shares one
 * FunctionImpl among its copies. A bound method's impl also holds one count on its object's
 * liveness record, and that count is released when the impl is destroyed.
 */
#include "rt/Dynamic.h"

#include "rt/Numbers.h"

namespace rt {

FunctionImpl::~FunctionImpl() {
    if (weak) WeakControl::release(weak);
}

Dynamic Function::call(const Args& args) const {
    // Calling an empty function returns null.
    if (!_impl) return Dynamic();
    return _impl->call(args);
}

Function Function::ofFloat(double (*fn)(double)) {
    if (!fn) return Function();
    auto impl = std::make_shared<FunctionImpl>();
    impl->floatFn = fn;
    // When called through the general path with no arguments, the function receives 0.0.
    impl->call = [fn](const Args& a) -> Dynamic { return Dynamic(fn(a.empty() ? 0.0 : a[0].asFloat())); };
    return Function(std::move(impl));
}

double Function::callFloat(double x) const {
    if (!_impl) return 0;
    // The fast path for ofFloat values. Any other function gets its argument boxed and its result
    // read with asFloat.
    if (_impl->floatFn) return _impl->floatFn(x);
    return _impl->call(Args{Dynamic(x)}).asFloat();
}

bool Function::isVariadic() const noexcept { return _impl && _impl->variadic; }

bool Function::operator==(const Function& o) const noexcept {
    // Copies share one impl and are equal. Closures are equal only in this case.
    if (_impl == o._impl) return true;
    if (!_impl || !o._impl) return false;
    // Two bindings of one method of one object are the same listener. The liveness record tells a
    // new object apart from a freed one that had the same address.
    return _impl->object && _impl->object == o._impl->object && _impl->weak == o._impl->weak &&
           _impl->methodKey == o._impl->methodKey;
}

const void* Function::identityObject() const noexcept {
    if (!_impl) return nullptr;
    // A closure's identity is the address of its impl. A bound method's identity is its object.
    return _impl->object ? _impl->object : _impl.get();
}

Dynamic::Dynamic(const Dynamic& o) = default;
Dynamic::Dynamic(Dynamic&& o) noexcept = default;
Dynamic& Dynamic::operator=(const Dynamic& o) = default;
Dynamic& Dynamic::operator=(Dynamic&& o) noexcept = default;
Dynamic::~Dynamic() = default;

bool Dynamic::asBool() const noexcept {
    switch (type()) {
        case Type::Bool: return std::get<bool>(_v);
        case Type::Int: return std::get<int32_t>(_v) != 0;
        case Type::Float: return std::get<double>(_v) != 0.0;
        case Type::Null: return false;
        // Every string, object and function is true, including the empty string.
        default: return true;
    }
}

int32_t Dynamic::asInt() const noexcept {
    switch (type()) {
        case Type::Int: return std::get<int32_t>(_v);
        case Type::Float: return toInt(std::get<double>(_v));
        case Type::Bool: return std::get<bool>(_v) ? 1 : 0;
        default: return 0;
    }
}

double Dynamic::asFloat() const noexcept {
    switch (type()) {
        case Type::Int: return std::get<int32_t>(_v);
        case Type::Float: return std::get<double>(_v);
        case Type::Bool: return std::get<bool>(_v) ? 1.0 : 0.0;
        default: return 0.0;
    }
}

const std::string& Dynamic::asString() const {
    static const std::string empty;
    // The result is a reference, so a non-string returns one shared static empty string rather
    // than a temporary.
    return isString() ? std::get<std::string>(_v) : empty;
}

Ref<Object> Dynamic::asObject() const { return isObject() ? std::get<Ref<Object>>(_v) : Ref<Object>(); }


Function Dynamic::asFunction() const { return isFunction() ? std::get<Function>(_v) : Function(); }

std::string Dynamic::toString() const {
    switch (type()) {
        case Type::Null: return "null";
        case Type::Bool: return std::get<bool>(_v) ? "true" : "false";
        case Type::Int: return intToString(std::get<int32_t>(_v));
        case Type::Float: return floatToString(std::get<double>(_v));
        case Type::String: return std::get<std::string>(_v);
        // objectValue stores a null pointer as Null, so an Object value always has a target to
        // dereference here.
        case Type::Object: return std::get<Ref<Object>>(_v)->toString();
        case Type::Function: return "<function>";
    }
    return "null";
}

bool Dynamic::operator==(const Dynamic& o) const {
    // Mixed numbers compare as doubles, so Int 2 equals Float 2.0. Two Ints compare exactly.
    if (isNumber() && o.isNumber()) {
        if (isInt() && o.isInt()) return std::get<int32_t>(_v) == std::get<int32_t>(o._v);
        return asFloat() == o.asFloat();
    }
    // Apart from numbers, different kinds are never equal, so Bool true does not equal Int 1.
    if (type() != o.type()) return false;
    switch (type()) {
        case Type::Null: return true;
        case Type::Bool: return std::get<bool>(_v) == std::get<bool>(o._v);
        case Type::String: return std::get<std::string>(_v) == std::get<std::string>(o._v);
        case Type::Object: return std::get<Ref<Object>>(_v) == std::get<Ref<Object>>(o._v);
        case Type::Function: return std::get<Function>(_v) == std::get<Function>(o._v);
        default: return false;
    }
}

std::string operator+(const std::string& a, const Dynamic& b) { return a + b.toString(); }
std::string operator+(const Dynamic& a, const std::string& b) { return a.toString() + b; }

}  // namespace rt
