#include "rt/StaticState.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace rt {

namespace {

struct Init {
    int order;
    std::string name;
    std::string source;
    std::function<void()> run;
};

struct Inits {
    std::vector<Init> list;
    bool sorted = true;
    bool initialised = false;
};

Inits& inits() {
    static Inits i;
    return i;
}

}  // namespace

void registerStaticInit(int order, const std::string& name, std::function<void()> init, const char* source) {
    Inits& i = inits();
    i.list.push_back({order, name, source ? source : "", std::move(init)});
    i.sorted = false;
}

void initStatics() {
    if (!inits().initialised) resetStatics();
}

void resetStatics() {
    Inits& i = inits();
    // Set first: a failed start-up is not tried again by the next initStatics().
    i.initialised = true;
    if (!i.sorted) {
        std::stable_sort(i.list.begin(), i.list.end(), [](const Init& a, const Init& b) {
            return std::tie(a.order, a.name, a.source) < std::tie(b.order, b.name, b.source);
        });
        i.sorted = true;
    }
    // A copy: a registration made while they run (by a library one of them loads) waits for the
    // next call instead of moving the list under the running one.
    const std::vector<Init> list = i.list;
    for (const Init& init : list) init.run();
}

bool staticsInitialised() { return inits().initialised; }

}  // namespace rt
