#pragma once
// Errors are raised as values (almost always strings) and reach the top level uncaught.

#include <exception>
#include <functional>
#include <string>

#include "rt/Dynamic.h"

namespace rt {

class Error : public std::exception {
public:
    explicit Error(Dynamic value);
    explicit Error(const char* text) : Error(Dynamic(std::string(text))) {}
    explicit Error(std::string text) : Error(Dynamic(std::move(text))) {}

    const Dynamic& value() const noexcept { return _value; }
    // The error's text form, as the top level prints it.
    const std::string& text() const noexcept { return _text; }
    const char* what() const noexcept override { return _text.c_str(); }

private:
    Dynamic _value;
    std::string _text;
};

[[noreturn]] void raise(Dynamic value);

// Raises "Invalid Cast" unless `p` is null or a T.
template <class T, class U>
Ref<T> cast(const Ref<U>& r) {
    if (!r) return Ref<T>();
    T* p = dynamic_cast<T*>(r.get());
    if (!p) throw Error("Invalid Cast");
    return Ref<T>(p);
}

// Runs `body`; an uncaught Error prints "Error : <text>" and a line end to standard output and
// returns the failure status 1 (a failure must not read as success). Otherwise returns 0.
int runTopLevel(const std::function<void()>& body);

}  // namespace rt
