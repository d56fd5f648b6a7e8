#include "rt/Startup.h"

#include <climits>
#include <cstdlib>

#include "rt/ClassInfo.h"
#include "rt/StaticState.h"
#include "rt/Error.h"

namespace rt {

void checkStartup() {
    if (registrationErrors().empty()) return;
    // Outside any handler a raised error would end the process without its line.
    std::exit(runTopLevel(checkRegistration));
}

// The first step of every start-up and reset, so a misused registration stops a program that
// starts the runtime itself (initStatics) before any class's state is made.
BRIM_STATIC_INIT(RegistrationCheck, INT_MIN) { checkStartup(); }

int runMain(const std::function<void()>& entry) {
    checkStartup();
    return runTopLevel([&] {
        initStatics();
        if (entry) entry();
    });
}

}  // namespace rt
