/*
 * Drives the engine's main loop on a headless platform whose millisecond clock each test moves by
 * hand. The fixture resets all process-wide state, starts the clock at 1000 ms and builds a
 * CountingEngine inside the window-creation callback. tick moves the clock and fires the timer
 * path used when the step is fixed, while frame fires the enter-frame path used when it is
 * variable. The tests compare counters, recorded elapsed values and the shared journal of scene
 * calls, and they read or set the engine's private timing fields by name through reflection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/utils/Input.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/ui/Multitouch.h"
#include "nme/utils/Timer.h"
#include "rt/Array.h"

using com::brimlet::Brim;
using com::brimlet::Engine;
using com::brimlet::Scene;

namespace enginetimingtest {

// Scene lifecycle calls in the order they happen, as "tag.begin" and so on. It is global so
// LoggingScene can write to it, and each SetUp clears it so no test sees an earlier test's
// entries.
std::vector<std::string> journal;

// Counts steps and renders.
class CountingEngine : public Engine {
    BRIM_CLASS(CountingEngine, Engine)
public:
    int updates = 0, renders = 0;
    // Brim::elapsed as each update saw it, captured before Engine::update so it is the value the
    // loop set for that step.
    std::vector<double> elapsed;
    void update() override {
        ++updates;
        elapsed.push_back(Brim::elapsed);
        Engine::update();
    }
    void render() override {
        ++renders;
        Engine::render();
    }
};
BRIM_REFLECT(CountingEngine, "enginetest.CountingEngine") {}

// Sets one of the loop's settings in its init, as a subclass may.
std::pair<std::string, int> loopSetting;
class SettingEngine : public Engine {
    BRIM_CLASS(SettingEngine, Engine)
public:
    // Writes tickRate when the name is "tickRate" and maxFrameSkip for any other name. The refusal
    // test expects construction itself to throw, so the engine checks these values after init
    // returns.
    void init() override { (loopSetting.first == "tickRate" ? tickRate : maxFrameSkip) = loopSetting.second; }
};
BRIM_REFLECT(SettingEngine, "enginetest.SettingEngine") {}

class LoggingScene : public Scene {
    BRIM_CLASS(LoggingScene, Scene)
public:
    std::string tag;
    rt::Ref<Scene> next;  // requested during the first update
    void begin() override { journal.push_back(tag + ".begin"); }
    void end() override { journal.push_back(tag + ".end"); }
    void update() override {
        journal.push_back(tag + ".update");
        // Requests the switch once and then forgets it, so only the first update asks. The test
        // shows the new scene takes over only at the next step, not during this update.
        if (next) {
            Brim::set_scene(next);
            next = nullptr;
        }
        Scene::update();
    }
};
BRIM_REFLECT(LoggingScene, "enginetest.LoggingScene") {}

}  // namespace enginetimingtest

namespace {

using enginetimingtest::CountingEngine;
using enginetimingtest::journal;
using enginetimingtest::LoggingScene;

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        // Reset comes first because Brim and the platform are process-wide; the journal is cleared
        // for the same reason.
        enginetest::resetBrim();
        journal.clear();
        // The backend is owned by the platform, so this pointer is valid only until the next
        // reset.
        clock = &enginetest::freshPlatform(640, 480, 1000);
    }
    void TearDown() override { enginetest::resetBrim(); }
    void start(bool fixed, int width = 0, int height = 0) {
        // The engine is built inside the creation callback, as a game does; a width and height of
        // 0 make it take the stage's size.
        enginetest::createWindow(640, 480, [&] { engine = rt::make<CountingEngine>(width, height, 60.0, fixed); });
        ASSERT_TRUE(engine);
    }
    // One timer tick `ms` after the clock's current time.
    void tick(double ms) {
        // now accumulates, so each call moves the clock by ms from the previous time rather than
        // setting an absolute time.
        now += ms;
        clock->setNow(now);
        engine->onTimer();
    }
    void frame(double ms) {
        now += ms;
        clock->setNow(now);
        // The enter-frame path drives the variable step; its event argument is passed as null.
        engine->onEnterFrame(nullptr);
    }
    // The engine's timing state, by name.
    double field(const std::string& name) const { return rt::getField(engine, name).asFloat(); }
    // A copy of the window of recent frame durations the frame rate is averaged over.
    rt::Args frameList() const { return rt::getField(engine, "_frameList").as<rt::Array>()->values(); }
    nme::backend::HeadlessBackend* clock = nullptr;
    double now = 1000;
    rt::Ref<CountingEngine> engine;
};

TEST_F(EngineTest, ConstructionFillsBrimAndConfiguresTheStage) {
    start(true, 320, 240);
    EXPECT_EQ(Brim::engine, engine);
    EXPECT_EQ(Brim::renderMode, 2);
    EXPECT_TRUE(Brim::fixed);
    EXPECT_EQ(Brim::assignedFrameRate, 60);
    ASSERT_TRUE(Brim::stage);
    EXPECT_EQ(Brim::stage->get_frameRate(), 60);
    EXPECT_EQ(Brim::stage->get_scaleMode(), nme::display::StageScaleMode::NO_SCALE);
    EXPECT_TRUE(Brim::entity);
    // A seed of at least 1 is chosen when the game set none, and it matches the value Brim keeps
    // internally; SizeZero shows that a seed already set is kept.
    EXPECT_GE(Brim::randomSeed, 1);
    EXPECT_EQ(enginetest::brimStatic("_seed").asInt(), Brim::randomSeed);
    // The first resize: 640 x 480 shown at 320 x 240 logical pixels.
    EXPECT_EQ(Brim::screen->scaleX, 2);
    EXPECT_EQ(Brim::width, 320);
    EXPECT_EQ(Brim::height, 240);
    EXPECT_EQ(Brim::windowWidth, 640);
    // With a 16.67 ms step at 60 per second this makes _skip 100 ms, which fits the stall test's
    // numbers.
    EXPECT_EQ(field("_skip"), field("_rate") * 6);
    EXPECT_TRUE(rt::getField(engine, "_timer").as<nme::utils::Timer>());
}

TEST_F(EngineTest, SizeZeroIsTakenFromTheStageAndSeedIsKept) {
    Brim::set_randomSeed(77);
    start(true);
    EXPECT_EQ(Brim::width, 640);
    EXPECT_EQ(Brim::height, 480);
    EXPECT_EQ(Brim::randomSeed, 77);
}

// A frame rate the loop cannot serve is refused before the engine takes over anything: with 0, a
// negative rate or NaN the game would never step, with a huge one the step length vanishes.
TEST_F(EngineTest, FrameRatesThatCannotBeServedAreRefused) {
    // Each unusable rate is tried under both the fixed and the variable step.
    for (bool fixed : {true, false})
        for (double rate : {0.0, -60.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e17}) {
            SCOPED_TRACE(std::to_string(rate) + (fixed ? " fixed" : " variable"));
            // Reset inside the loop, because SetUp runs once per test and each refused
            // construction must start from a clean state.
            enginetest::resetBrim();
            clock = &enginetest::freshPlatform(640, 480, 1000);
            std::string error;
            enginetest::createWindow(640, 480, [&] {
                try {
                    engine = rt::make<CountingEngine>(0, 0, rate, fixed);
                } catch (const rt::Error& e) {
                    error = e.text();
                }
            });
            // rfind at position 0 is a prefix check: the message ends with the rejected value,
            // whose text varies.
            EXPECT_EQ(error.rfind("Engine frame rate must be a number above 0 and at most 1000, not ", 0), 0u) << error;
            // Nothing was taken over: no engine or screen is filed in Brim, and the assigned frame
            // rate stays 0.
            EXPECT_FALSE(Brim::engine);
            EXPECT_FALSE(Brim::screen);
            EXPECT_EQ(Brim::assignedFrameRate, 0);
        }
}

// Set by a subclass's init, before the loop starts: a tick rate below 1 ms, or fewer than no extra
// steps, would spin the timer or never step.
TEST_F(EngineTest, LoopSettingsThatCannotBeServedAreRefused) {
    struct Case {
        const char* field;
        int value;
        const char* message;
    } cases[] = {
        {"tickRate", 0, "Engine tickRate must be at least 1, not 0"},
        {"maxFrameSkip", -1, "Engine maxFrameSkip must be at least 0, not -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        enginetest::resetBrim();
        clock = &enginetest::freshPlatform(640, 480, 1000);
        // Set before construction, because SettingEngine's init reads it.
        enginetimingtest::loopSetting = {c.field, c.value};
        std::string error;
        enginetest::createWindow(640, 480, [&] {
            try {
                rt::make<enginetimingtest::SettingEngine>(0, 0, 60.0, true);
            } catch (const rt::Error& e) {
                error = e.text();
            }
        });
        EXPECT_EQ(error, c.message);
    }
    // Cleared so the global holds nothing past this test.
    enginetimingtest::loopSetting = {};
}

TEST_F(EngineTest, FixedStepRunsOnlyWholeSteps) {
    start(true);
    tick(10);
    // 10 ms is under one 16.67 ms step, so there is no update and no render.
    EXPECT_EQ(engine->updates, 0);
    EXPECT_EQ(engine->renders, 0);

    rt::setField(engine, "_delta", field("_rate"));  // exactly one step's worth: the test is inclusive
    tick(0);
    EXPECT_EQ(engine->updates, 1);
    EXPECT_EQ(engine->renders, 1);
    EXPECT_EQ(field("_delta"), 0);
}

TEST_F(EngineTest, AStallRunsFiveStepsThenTheSixth) {
    Brim::rate = 2;
    start(true);
    // A 1000 ms stall: the remaining delta fits a cap of 100 ms. Five whole 16.67 ms steps leave
    // 16.666666666666647, a hair under one step because of rounding, so there is no sixth step yet
    // and only one render.
    tick(1000);
    EXPECT_EQ(engine->updates, 5);
    EXPECT_EQ(engine->renders, 1);
    EXPECT_EQ(field("_delta"), 16.666666666666647);
    // Brim::rate scales elapsed but not the step count: (1000 / 60) ms × 2 = 0.0333 s per step.
    for (double e : engine->elapsed) EXPECT_EQ(e, (1000.0 / 60) * 2 * 0.001);
    // One more ms takes delta past a whole step, and the sixth step runs.
    tick(1);
    EXPECT_EQ(engine->updates, 6);
    EXPECT_EQ(engine->renders, 2);
}

TEST_F(EngineTest, ClockBeyondThirtyTwoBitsKeepsStepping) {
    now = 3.0e9;  // about 35 days after start-up: past a 32-bit millisecond count
    clock->setNow(now);
    start(true);
    // 17 ms exceeds one step, so exactly one update runs even with the clock at 3e9.
    tick(17);
    EXPECT_EQ(engine->updates, 1);
}

TEST_F(EngineTest, VariableStepCapsElapsed) {
    Brim::rate = 0.5;
    start(false);
    frame(1000);
    EXPECT_EQ(engine->updates, 1);
    EXPECT_EQ(engine->renders, 1);
    // The 1000 ms frame is capped at 0.0333 s before Brim::rate halves it.
    EXPECT_DOUBLE_EQ(Brim::elapsed, 0.0333 * 0.5);
    frame(20);
    // 20 ms is under the cap: 0.02 s × 0.5.
    EXPECT_DOUBLE_EQ(Brim::elapsed, 0.02 * 0.5);
}

TEST_F(EngineTest, FrameRateAveragesTheLastTenFrames) {
    start(true);
    rt::setField(engine, "_delta", field("_rate"));
    tick(0);  // the first frame is the first render's own duration: 0 ms here
    EXPECT_EQ(frameList(), (rt::Args{0}));
    for (int i = 0; i < 9; ++i) tick(20);
    // The window now holds 0 and nine 20 ms frames: 180 ms over 10 frames is 18 ms each, about
    // 55.6 per second.
    EXPECT_DOUBLE_EQ(Brim::frameRate, 1000.0 / (180.0 / 10));
    tick(20);  // the 0 ms frame falls out of the window
    EXPECT_EQ(frameList().size(), 10u);
    // Ten 20 ms frames: 1000 / 20 = 50.
    EXPECT_DOUBLE_EQ(Brim::frameRate, 50);
    tick(40);
    // The running sum drops the oldest 20 and adds 40, giving 220.
    EXPECT_EQ(rt::getField(engine, "_frameListSum").asInt(), 9 * 20 + 40);
}

TEST_F(EngineTest, SceneRequestedDuringUpdateSwitchesAtTheNextStep) {
    start(true);
    auto a = rt::make<LoggingScene>(), b = rt::make<LoggingScene>();
    a->tag = "A";
    b->tag = "B";
    a->next = b;
    Brim::set_scene(a);
    // A begins and updates; its request for B does not end A within this step.
    tick(17);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.begin", "A.update"}));
    EXPECT_EQ(Brim::get_scene(), a);
    journal.clear();
    tick(17);
    // At the next step A ends before B begins, and then B updates.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.end", "B.begin", "B.update"}));
    EXPECT_EQ(Brim::get_scene(), b);
    // Brim::camera follows the current scene's camera.
    EXPECT_EQ(Brim::camera, b->camera);
}

TEST_F(EngineTest, LeavingASceneEmptiesItAndClearsItsTweensWhenAsked) {
    start(true);
    auto a = rt::make<LoggingScene>(), b = rt::make<LoggingScene>();
    // autoClear asks that leaving the scene empty it and drop its tweens.
    a->autoClear = true;
    Brim::set_scene(a);
    tick(17);
    auto e = rt::make<com::brimlet::Entity>();
    a->add(e);  // queued during a's last step: it joins a before a is dropped
    a->addTween(rt::make<com::brimlet::Tween>(5.0), true);
    Brim::set_scene(b);
    tick(17);
    // After the switch the entity belongs to no scene, and a holds nothing.
    EXPECT_EQ(e->get_scene(), nullptr);
    EXPECT_EQ(a->get_count(), 0);
    EXPECT_FALSE(a->get_hasTween());
}

TEST_F(EngineTest, PausedSkipsUpdateAndRenderButClearsInput) {
    start(true);
    engine->paused = true;
    com::brimlet::utils::Input::mousePressed = true;
    tick(17);
    // A paused tick runs neither update nor render, yet input state is still cleared.
    EXPECT_EQ(engine->updates, 0);
    EXPECT_EQ(engine->renders, 0);
    EXPECT_FALSE(com::brimlet::utils::Input::mousePressed);
    auto console = Brim::get_console();  // a console still updates: nothing to fail here
    tick(17);
    EXPECT_EQ(engine->updates, 0);
}

TEST_F(EngineTest, ZeroSizedStageKeepsTheSizes) {
    start(true, 320, 240);
    // A 0 x 0 stage is ignored: the logical size and the scale stay as they were.
    Brim::stage->setStageSize(0, 0);
    engine->resize();
    EXPECT_EQ(Brim::width, 320);
    EXPECT_EQ(Brim::screen->scaleX, 2);
    Brim::stage->setStageSize(1280, 960);
    // The RESIZE event reaches the engine's listener: 1280 / 320 gives a scale of 4, and the
    // logical width stays 320.
    Brim::stage->dispatchEvent(rt::make<nme::events::Event>(nme::events::Event::RESIZE));
    EXPECT_EQ(Brim::screen->scaleX, 4);
    EXPECT_EQ(Brim::width, 320);
}

TEST_F(EngineTest, FocusEventsReachEngineAndScene) {
    start(true);
    Brim::stage->dispatchEvent(rt::make<nme::events::Event>(nme::events::Event::ACTIVATE));
    EXPECT_TRUE(Brim::focused);
    Brim::stage->dispatchEvent(rt::make<nme::events::Event>(nme::events::Event::DEACTIVATE));
    EXPECT_FALSE(Brim::focused);
}

TEST_F(EngineTest, RotationOnlyToListedOrientations) {
    start(true, 320, 240);
    auto hook = nme::display::Stage::shouldRotateInterface;
    // With no orientations listed, the hook refuses 1. Once 1 is listed it accepts 1, and the
    // logical size swaps to 240 x 320.
    EXPECT_EQ(hook(1), rt::Dynamic(false));
    Brim::orientations->push(1);
    EXPECT_EQ(hook(1), rt::Dynamic(true));
    EXPECT_EQ(Brim::width, 240);
    EXPECT_EQ(Brim::height, 320);
}

// The platform's process-wide hooks go back with the rest of the engine's state, so no test sees
// an engine of an earlier one answering.
TEST_F(EngineTest, ResetForgetsTheRotationHookAndTouchMode) {
    start(true, 320, 240);
    ASSERT_TRUE(nme::display::Stage::shouldRotateInterface);
    nme::ui::Multitouch::set_inputMode(nme::ui::MultitouchInputMode::TOUCH_POINT);
    enginetest::resetBrim();
    EXPECT_FALSE(nme::display::Stage::shouldRotateInterface);
    EXPECT_TRUE(rt::getStatic(nme::display::Stage::staticClass(), "shouldRotateInterface").isNull());
    EXPECT_EQ(nme::ui::Multitouch::get_inputMode(), nme::ui::MultitouchInputMode::NONE);
}

TEST_F(EngineTest, ReflectiveCreationTakesTheFourArguments) {
    enginetest::createWindow(640, 480, [&] {
        // Arguments in constructor order: width, height, frame rate, fixed step.
        auto e = rt::createInstance(Engine::staticClass(), {100, 50, 30.0, true});
        EXPECT_TRUE(e);
    });
    EXPECT_EQ(Brim::width, 100);
    EXPECT_EQ(Brim::assignedFrameRate, 30);
    EXPECT_TRUE(Brim::fixed);
}

}  // namespace
