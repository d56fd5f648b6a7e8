#include "rt/Error.h"

#include <cstdio>

namespace rt {

Error::Error(Dynamic value) : _value(std::move(value)), _text(_value.toString()) {}

void raise(Dynamic value) { throw Error(std::move(value)); }

int runTopLevel(const std::function<void()>& body) {
    try {
        body();
        return 0;
    } catch (const Error& e) {
        std::printf("Error : %s\n", e.text().c_str());
    } catch (const std::exception& e) {
        std::printf("Error : %s\n", e.what());
    }
    std::fflush(stdout);
    return 1;
}

}  // namespace rt
