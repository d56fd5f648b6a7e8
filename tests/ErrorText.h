#pragma once
// What a call raises, as text, for tables of calls that should or should not be refused.

#include <functional>
#include <string>

#include "rt/Error.h"

namespace testsupport {

inline constexpr const char* NO_ERROR = "no error";

// The text of the rt::Error `f` raises, or NO_ERROR.
inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.text();
    }
    return NO_ERROR;
}

}  // namespace testsupport
