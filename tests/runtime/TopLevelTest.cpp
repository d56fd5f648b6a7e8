/*
 * Checks rt::runMain, which runs the static set-up registered with BRIM_STATIC_INIT and then the
 * entry. Uncaught errors of any kind print one "Error : " line and exit 1, and a normal end exits
 * 0. A set-up that throws stops the program before the entry. Each test runs inside
 * testsupport::runInChild, so its output and exit code come from a separate process.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ChildProcess.h"
#include "rt/Reflect.h"
#include "rt/Startup.h"
#include "rt/Trace.h"

namespace {

// The set-up functions below write these globals and the tests read them; initOrder records the
// order the set-up ran in.
std::string initOrder;
bool failBeta = false;
bool classesSeenByStatics = false;

}  // namespace

// Registered out of order on purpose: they run by (order, name).
BRIM_STATIC_INIT(Zeta, 1) { initOrder += "Zeta "; }
BRIM_STATIC_INIT(Alpha, 2) { initOrder += "Alpha "; }
// Beta and Zeta share order 1, so their names decide: Beta, then Zeta, then Alpha at order 2.
BRIM_STATIC_INIT(Beta, 1) {
    initOrder += "Beta ";
    // This is true only if both classes are already registered by the time set-up runs.
    classesSeenByStatics = rt::findClass("test.life.Node") && rt::findClass("test.reflect.Sprite");
    if (failBeta) throw rt::Error("Illegal Grid, sizes cannot be 0.");
}

TEST(TopLevel, UncaughtErrorPrintsItsTextAndExitsWithFailure) {
    auto r = testsupport::runInChild([] {
        return rt::runMain([] {
            // The trace goes through the default function, so its line comes before the error line
            // in the output.
            rt::trace("before", rt::PosInfo{"Main", 3, "Main", "main"});
            throw rt::Error("Mask must be attached to a parent Entity");
        });
    });
    EXPECT_EQ(r.out, "Main:3: before\nError : Mask must be attached to a parent Entity\n");
    EXPECT_EQ(r.exitCode(), 1);
}

TEST(TopLevel, EveryKindOfUncaughtErrorIsReported) {
    struct Case {
        std::function<void()> raise;
        const char* out;
    };
    const Case cases[] = {
        {[] { rt::raise(3.5); }, "Error : 3.5\n"},
        {[] { rt::raise(rt::Dynamic()); }, "Error : null\n"},
        {[] { throw std::runtime_error("bad file"); }, "Error : bad file\n"},
        {[] { throw 42; }, "Error : unknown error\n"},
    };
    for (const Case& c : cases) {
        auto r = testsupport::runInChild([&] { return rt::runMain(c.raise); });
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode(), 1);
    }
}

TEST(TopLevel, NormalEndExitsWithSuccess) {
    auto r = testsupport::runInChild([] { return rt::runMain([] {}); });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode(), 0);
}

TEST(TopLevel, StaticsInitialiseOnceInFixedOrderAfterRegistrationAndBeforeTheEntry) {
    auto r = testsupport::runInChild([] {
        return rt::runMain([] {
            rt::initStatics();  // already done: nothing runs again
            // initOrder ends with a space, so the whole output reads "Beta Zeta Alpha | 1 1".
            std::printf("%s| %d %d", initOrder.c_str(), int(classesSeenByStatics), int(rt::staticsInitialised()));
        });
    });
    EXPECT_EQ(r.out, "Beta Zeta Alpha | 1 1");
    EXPECT_EQ(r.exitCode(), 0);
}

TEST(TopLevel, ErrorInStaticInitialisationStopsBeforeTheEntry) {
    auto r = testsupport::runInChild([] {
        // Set inside the child, so only this run's Beta throws.
        failBeta = true;
        return rt::runMain([] { std::printf("entry ran\n"); });
    });
    EXPECT_EQ(r.out, "Error : Illegal Grid, sizes cannot be 0.\n");
    EXPECT_EQ(r.exitCode(), 1);
}
