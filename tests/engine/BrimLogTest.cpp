/*
 * Checks that Brim::log and Brim::watch pack all their arguments into one array for the console
 * held in Brim's _console static, and do nothing while it is empty. RecordingConsole keeps the
 * last array each method got and counts its calls. Statics are reset at the start and the end, so
 * the installed console reaches no other test.
 */
#include <gtest/gtest.h>

#include "com/brimlet/Brim.h"
#include "com/brimlet/debug/Console.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"

using com::brimlet::Brim;

namespace {

class RecordingConsole : public com::brimlet::debug::Console {
    BRIM_CLASS(RecordingConsole, com::brimlet::debug::Console)
public:
    rt::Ref<rt::Array> logged, watched;
    int logCalls = 0, watchCalls = 0;
    void log(const rt::Ref<rt::Array>& data) override {
        logged = data;
        ++logCalls;
    }
    void watch(const rt::Ref<rt::Array>& names) override {
        watched = names;
        ++watchCalls;
    }
};
BRIM_REFLECT(RecordingConsole, "test.RecordingConsole") {}

// log and watch hand all their arguments to the console as one array, and only when one exists.
TEST(BrimLog, ForwardsToTheConsoleOnlyWhenOneExists) {
    rt::resetStatics();
    Brim::log("a", 1);
    Brim::watch("x");
    EXPECT_FALSE(Brim::consoleEnabled());

    auto console = rt::make<RecordingConsole>();
    // The console is put in place through the static, since reading get_console would make one
    // itself.
    rt::setStatic(Brim::staticClass(), "_console", console);
    ASSERT_EQ(Brim::get_console(), console);
    Brim::log("a", 1);
    ASSERT_TRUE(console->logged);
    EXPECT_EQ(console->logged->values(), (rt::Args{"a", 1}));
    Brim::watch("x", "y", "z");
    ASSERT_TRUE(console->watched);
    EXPECT_EQ(console->watched->values(), (rt::Args{"x", "y", "z"}));

    // By name too, as game code reaches them.
    rt::getStatic(Brim::staticClass(), "log").asFunction()(2.5);
    EXPECT_EQ(console->logged->values(), (rt::Args{2.5}));
    // A call with no arguments still reaches the console, as an empty array; the three log calls
    // are the direct one, the by-name one and this one, while the watch made before any console
    // existed is not counted.
    Brim::log();
    EXPECT_EQ(console->logCalls, 3);
    EXPECT_TRUE(console->logged->empty());
    EXPECT_EQ(console->watchCalls, 1);
    rt::resetStatics();
}

}  // namespace
