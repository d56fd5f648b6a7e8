#include "rt/Startup.h"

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

int runMain(const std::function<void()>& entry) {
    checkStartup();
    return runTopLevel([&] {
        initStatics();
        if (entry) entry();
    });
}

}  // namespace rt
