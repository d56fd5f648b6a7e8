#include "rt/Startup.h"

#include "rt/StaticState.h"
#include "rt/Error.h"

namespace rt {

int runMain(const std::function<void()>& entry) {
    return runTopLevel([&] {
        initStatics();
        if (entry) entry();
    });
}

}  // namespace rt
