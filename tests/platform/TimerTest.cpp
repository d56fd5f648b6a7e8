/*
 * Drives a headless app whose clock moves only when `advance` is called, and checks how timers and
 * ENTER_FRAME listeners are scheduled against that clock. The timer tests cover firing at
 * multiples of the period, time order against frames, an error thrown from a run callback, and a
 * timer whose handle is dropped. The remaining tests cover Lib's clock, stamp and seeded random,
 * `Lib::create` on the headless backend, refused frame rates, and `Platform::get` with no backend
 * chosen. Each test builds its own HeadlessApp. The last test resets statics and restores the SDL
 * backend factory so later tests still find a platform.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/backend/SdlBackend.h"
#include "nme/core/Platform.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/utils/Timer.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"

using namespace nme;

namespace {
// The lambda captures `times` by reference, so the vector must stay alive for as long as the timer
// can fire.
rt::Function stampInto(std::vector<double>& times) {
    return rt::Function::of([&times](const rt::Args&) {
        times.push_back(Lib::getTimer());
        return rt::Dynamic();
    });
}
}  // namespace

TEST(Timer, FourMillisecondTimerFiresAtItsTimesAndNothingExtra) {
    backend::HeadlessApp app;
    std::vector<double> times;
    auto timer = rt::make<utils::Timer>(4.0);
    timer->run = stampInto(times);
    app.advance(10);
    // Fires fall on multiples of the period counted from clock 0. They do not fall at the end of
    // the advance: within 10 ms only 4 and 8 are due, and 12 is not.
    EXPECT_EQ(times, (std::vector<double>{4, 8}));
    EXPECT_EQ(Lib::getTimer(), 10);
    // A tick 10 ms after the last: only the timer's own times in between.
    app.advance(10);
    // Advancing from 10 to 20 fires at 12, 16 and 20, so a fire time equal to the new clock is
    // included.
    EXPECT_EQ(times, (std::vector<double>{4, 8, 12, 16, 20}));
    timer->stop();
    app.advance(100);
    // After `stop`, a further 100 ms adds nothing.
    EXPECT_EQ(times.size(), 5u);
}

TEST(Timer, TimersAndFramesRunInTimeOrder) {
    backend::HeadlessApp app(100, 100, 50);  // a frame every 20 ms
    std::vector<std::string> log;
    auto a = rt::make<utils::Timer>(15.0);
    a->run = rt::Function::of([&](const rt::Args&) {
        log.push_back("t" + std::to_string(int(Lib::getTimer())));
        return rt::Dynamic();
    });
    auto s = rt::make<display::Sprite>();  // off the stage: frames still reach it
    s->addEventListener(events::Event::ENTER_FRAME, rt::Function::of([&](const rt::Args&) {
        log.push_back("f" + std::to_string(int(Lib::getTimer())));
        return rt::Dynamic();
    }));
    app.advance(60);
    // The timer is due at 15, 30, 45 and 60, and frames at 20, 40 and 60. At the tie at 60 the
    // expected order puts the timer before the frame.
    EXPECT_EQ(log, (std::vector<std::string>{"t15", "f20", "t30", "f40", "t45", "t60", "f60"}));
    a->stop();
}

TEST(Timer, FrameRateChangeTakesEffectAfterTheNextFrame) {
    backend::HeadlessApp app(100, 100, 10);
    int frames = 0;
    auto s = rt::make<display::Sprite>();
    s->addEventListener(events::Event::ENTER_FRAME, rt::Function::of([&](const rt::Args&) {
        ++frames;
        return rt::Dynamic();
    }));
    app.advance(1000);
    // At 10 fps, 1000 ms gives exactly 10 frames.
    EXPECT_EQ(frames, 10);
    app.stage().set_frameRate(100);
    app.advance(1000);
    // The tolerance of 10 covers the interval still run at the old 100 ms period after the change.
    EXPECT_NEAR(frames, 10 + 100, 10);
}

TEST(Timer, ErrorInRunLeavesThroughAdvanceAndTheScheduleStays) {
    backend::HeadlessApp app;
    int calls = 0;
    auto t = rt::make<utils::Timer>(5.0);
    t->run = rt::Function::of([&](const rt::Args&) -> rt::Dynamic {
        if (++calls == 1) throw rt::Error("boom");
        return rt::Dynamic();
    });
    // The first run, at 5 ms, throws, and the error comes out of `advance(7)`.
    EXPECT_THROW(app.advance(7), rt::Error);
    app.advance(20);
    // Advancing from 7 to 27 fires at 10, 15, 20 and 25, so the schedule carries on from where it
    // stood after the throw.
    EXPECT_EQ(calls, 1 + 4);  // 10, 15, 20, 25
    t->stop();
}

TEST(Timer, DroppedTimerKeepsRunningUntilStopped) {
    backend::HeadlessApp app;
    std::vector<double> times;
    // The Ref returned by `make` is discarded at once, yet the timer still fires at 10, 20 and 30.
    rt::make<utils::Timer>(10.0)->run = stampInto(times);
    app.advance(30);
    EXPECT_EQ(times, (std::vector<double>{10, 20, 30}));
}

TEST(Lib, ClockStampAndRandom) {
    // The fifth argument seeds the random source. `seedRandom(42)` below replays the same
    // sequence, so both set the same state.
    backend::HeadlessApp app(100, 100, 60, 0, 42);
    app.advance(1234);
    EXPECT_EQ(Lib::getTimer(), 1234);
    // `stamp` is the clock in seconds: 1234 ms gives 1.234.
    EXPECT_DOUBLE_EQ(Lib::stamp(), 1.234);
    EXPECT_DOUBLE_EQ(utils::Timer::stamp(), 1.234);
    std::vector<double> first;
    for (int i = 0; i < 100; ++i) {
        double u = Lib::random();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        first.push_back(u);
    }
    app.seedRandom(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Lib::random(), first[i]);
}

TEST(Lib, ClockPastThirtyTwoBitsOfMilliseconds) {
    backend::HeadlessApp app;
    app.backend().setNow(4294967296.0 + 5);  // beyond what a 32-bit count holds
    // 2^32 + 5 = 4294967301, and after 3 more ms the value is 4294967304, so the clock does not
    // wrap at 32 bits.
    EXPECT_EQ(Lib::getTimer(), 4294967301.0);
    app.advance(3);
    EXPECT_EQ(Lib::getTimer(), 4294967304.0);
}

TEST(Lib, CreateOnHeadlessCallsBackAndReturns) {
    backend::HeadlessApp app;
    bool called = false;
    Lib::create(
        [&] {
            called = true;
            // On the headless backend the callback runs before `create` returns, and the stage it
            // sees is the app's stage.
            EXPECT_EQ(Lib::current()->get_stage(), &app.stage());
            Lib::current()->get_stage()->set_align(display::StageAlign::TOP_LEFT);
        },
        1280, 800, 60, 0, Lib::RESIZABLE | Lib::HARDWARE, "Title");
    EXPECT_TRUE(called);
    // Width, height and title passed to `create` are applied to the app's stage and backend.
    EXPECT_EQ(app.stage().get_stageWidth(), 1280);
    EXPECT_EQ(app.stage().get_stageHeight(), 800);
    EXPECT_EQ(app.backend().title(), "Title");
}

TEST(Lib, ErrorInCreateCallbackPropagates) {
    backend::HeadlessApp app;
    EXPECT_THROW(Lib::create([] { throw rt::Error("bad start"); }, 100, 100), rt::Error);
}

// Rates the loop cannot serve: zero, below zero and NaN would never fire a frame, and from about
// 1e17 the frame period vanishes beside the clock, so frames would fire for ever.
TEST(Lib, FrameRateTheLoopCannotServeIsRefusedBeforeAnyWindowOpens) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each rate gets a fresh app at 30 fps, so the rate kept after each refusal can be checked.
    // Besides the rates named above, infinity and 1000.5 are refused too.
    for (double rate : {0.0, -0.0, -60.0, nan, inf, -inf, 1e17, 1000.5}) {
        SCOPED_TRACE(rate);
        backend::HeadlessApp app(100, 100, 30);
        bool called = false;
        try {
            Lib::create([&] { called = true; }, 200, 150, rate);
            ADD_FAILURE() << "accepted";
        } catch (const rt::Error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot be served"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(called);
        // An empty title shows `create` failed before any window setup.
        EXPECT_EQ(app.backend().title(), "") << "the window opened";
        // The stage, by its setter or by name, refuses it too and keeps its rate.
        EXPECT_THROW(app.stage().set_frameRate(rate), rt::Error);
        // Setting the property by name through reflection must refuse exactly as the setter does.
        EXPECT_THROW(rt::setProperty(rt::Dynamic(rt::Ref<display::Stage>(&app.stage())), "frameRate", rate), rt::Error);
        EXPECT_EQ(app.stage().get_frameRate(), 30);
    }
}

TEST(Lib, HighestFrameRateFiresAFrameEachMillisecond) {
    backend::HeadlessApp app(100, 100, 30);
    Lib::create([] {}, 100, 100, display::Stage::MAX_FRAME_RATE);
    int frames = 0;
    auto s = rt::make<display::Sprite>();
    s->addEventListener(events::Event::ENTER_FRAME, rt::Function::of([&](const rt::Args&) {
        ++frames;
        return rt::Dynamic();
    }));
    app.advance(250);
    // At `MAX_FRAME_RATE`, 250 ms gives exactly 250 frames.
    EXPECT_EQ(frames, 250);
}

// The core makes no backend of its own: without one chosen, first use says so.
TEST(Lib, FirstUseWithNoBackendChosenIsAClearError) {
    // Clears static state so no platform instance survives, then removes the backend factory.
    rt::resetStatics();
    core::Platform::chooseBackend(nullptr);
    try {
        core::Platform::get();
        ADD_FAILURE() << "a platform without a backend";
    } catch (const rt::Error& e) {
        EXPECT_NE(std::string(e.what()).find("No platform backend was chosen"), std::string::npos) << e.what();
    }
    // The failed `get` leaves no instance behind.
    EXPECT_EQ(core::Platform::instance(), nullptr);
    // Restores the SDL factory for tests that run later in the same process.
    core::Platform::chooseBackend(&backend::SdlBackend::make);
}
