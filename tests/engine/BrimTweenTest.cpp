/*
 * Checks Brim::tween and Brim::alarm: which tweener a tween is attached to, how the type, delay,
 * ease, complete and tweener options are read, what a zero or non-finite duration does, and that
 * both calls can be made by name. The first test drives a headless app whose engine counts its
 * steps, and compares a walking entity's position at each step with the quadOut ease. The other
 * tests advance tweeners by hand with updateTweens. parentOf, typeOf and headOf read the tweens'
 * private fields by name. Every test resets the shared Brim state before it starts and after it
 * ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/tweens/TweenEvent.h"
#include "com/brimlet/tweens/misc/Alarm.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "com/brimlet/tweens/misc/VarTween.h"
#include "com/brimlet/utils/Ease.h"
#include "nme/backend/HeadlessApp.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

namespace brimtweentest {

using namespace com::brimlet;

// Notes where it stands after each of its updates, which follow its tweens in the same step.
class Walker : public Entity {
    BRIM_CLASS(Walker, Entity)
public:
    // One record per update: the engine's step count at that moment and the position the tweens
    // have just written.
    struct Seen {
        int step;
        double x, y;
    };
    std::vector<Seen> seen;
    // Points at the engine's step counter; it must be set before the walker's first update, which
    // dereferences it.
    int* step = nullptr;
    void update() override { seen.push_back({*step, x, y}); }
};
BRIM_REFLECT(Walker, "brimtweentest.Walker") {}

// Counts each engine step before running it, so anything updated within the n-th step reads n, the
// first step reading 1; this is how the walker's records line up with a tween's n-th update.
class StepCounter : public Engine {
    BRIM_CLASS(StepCounter, Engine)
public:
    int steps = 0;
    void construct() {
        Engine::construct(100, 100, 60, true);
        // Keeps only the BUFFER mode's bit in the render mode mask.
        Brim::renderMode = 1 << RenderMode::BUFFER()->index();
    }
    void update() override {
        ++steps;
        Engine::update();
    }
};
BRIM_REFLECT(StepCounter, "brimtweentest.StepCounter") {}

}  // namespace brimtweentest

namespace {

// A tween's links and kind and a tweener's newest tween, read by name as the classes keep them.
rt::Object* parentOf(const rt::Dynamic& tween) { return rt::getField(tween, "_parent").asObject().get(); }
rt::Ref<com::brimlet::TweenType> typeOf(const rt::Dynamic& tween) {
    return rt::getField(tween, "_type").as<com::brimlet::TweenType>();
}
rt::Dynamic headOf(const rt::Dynamic& tweener) { return rt::getField(tweener, "_tween"); }

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Scene;
using com::brimlet::Tweener;
using com::brimlet::TweenType;
using com::brimlet::tweens::TweenEvent;
using com::brimlet::tweens::misc::Alarm;
using com::brimlet::tweens::misc::MultiVarTween;
using com::brimlet::utils::Ease;

// Builds a dynamic object from key/value pairs; Brim::tween takes both the values to reach and its
// options in this form.
rt::Ref<rt::DynamicObject> object(std::initializer_list<std::pair<std::string, rt::Dynamic>> fields) {
    return rt::make<rt::DynamicObject>(fields);
}

// Counts its calls and checks it is called with the finish event.
struct Counter {
    int calls = 0;
    // The function captures this, so the Counter must outlive every tween that may still call it;
    // each test keeps its counters alive until its last check.
    rt::Function fn() {
        return rt::Function::of([this](const rt::Args& a) {
            EXPECT_EQ(a.size(), 1u);
            if (!a.empty()) {
                EXPECT_EQ(a[0].as<TweenEvent>()->type, TweenEvent::FINISH);
            }
            ++calls;
            return rt::Dynamic();
        });
    }
};

TEST(BrimTweenRunning, LandsExactlyAtItsLastStepInARunningEngine) {
    enginetest::resetBrim();
    {
        nme::backend::HeadlessApp app(100, 100, 60, 0);
        rt::Ref<brimtweentest::StepCounter> engine;
        // The callback makes the engine while the app is created, so engine is set once create
        // returns, as the next assertion checks.
        nme::Lib::create([&] { engine = rt::make<brimtweentest::StepCounter>(); }, 100, 100, 60, 0, 0, "tween");
        ASSERT_TRUE(engine);
        auto walker = rt::make<brimtweentest::Walker>();
        // Set before the walker joins the scene, since its update reads the counter on the very
        // first step.
        walker->step = &engine->steps;
        Brim::get_scene()->add(walker);

        Counter complete;
        // 30 units at quadOut from (0, 0): at step 15 the progress is 0.5, so x should be 100 ×
        // quadOut(0.5) and y 50 × quadOut(0.5).
        auto t = Brim::tween(walker, object({{"x", 100}, {"y", 50}}), 30,
                             object({{"ease", Ease::function(&Ease::quadOut)}, {"complete", complete.fn()}}));
        ASSERT_TRUE(t);
        EXPECT_EQ(parentOf(t), walker.get()) << "an entity runs its own tweens";
        while (engine->steps < 32) app.advance(4);

        // The walker joins the scene at the start of the first step, so its tween's n-th update is in step n.
        ASSERT_FALSE(walker->seen.empty());
        // Before step 30 each value must lie strictly short of the target and match the eased
        // value exactly; from step 30 on it must equal the target exactly, with no overshoot or
        // rounding left over.
        for (const auto& s : walker->seen) {
            if (s.step < 30) {
                EXPECT_LT(s.x, 100) << "step " << s.step;
                const double progress = s.step / 30.0;
                EXPECT_DOUBLE_EQ(s.x, 100 * Ease::quadOut(progress)) << "step " << s.step;
                EXPECT_DOUBLE_EQ(s.y, 50 * Ease::quadOut(progress)) << "step " << s.step;
            } else {
                EXPECT_EQ(s.x, 100) << "step " << s.step;
                EXPECT_EQ(s.y, 50) << "step " << s.step;
            }
        }
        // The last record is from step 32, two steps past the end, so the walker was seen resting
        // on the target and the complete listener has been called exactly once.
        EXPECT_EQ(walker->seen.back().step, 32);
        EXPECT_EQ(complete.calls, 1);
        EXPECT_FALSE(walker->get_hasTween()) << "a one-shot tween by default: it has left";
        // The Brim statics are cleared inside the block, so the scene holding the walker and the
        // engine pointer are gone before the app is destroyed.
        rt::setStatic(Brim::staticClass(), "_scene", rt::make<Scene>());
        Brim::engine = nullptr;
    }
    enginetest::resetBrim();
}

class BrimTweenTest : public testing::Test {
protected:
    // With Brim::fixed set, each updateTweens call advances a tween by one unit of its duration,
    // which every step count below relies on.
    void SetUp() override {
        enginetest::resetBrim();
        Brim::fixed = true;
    }
    void TearDown() override { enginetest::resetBrim(); }
};

TEST_F(BrimTweenTest, ChoosesItsTweener) {
    auto e = rt::make<Entity>();
    auto scene = rt::make<Scene>();
    auto point = rt::make<nme::geom::Point>(1, 2);
    struct Case {
        const char* name;
        rt::Dynamic object;
        rt::Dynamic options;
        Tweener* expected;
    } cases[] = {
        {"an entity: itself", e, rt::Dynamic(), e.get()},
        {"a point: the global tweener", point, rt::Dynamic(), Brim::tweener.get()},
        {"the option", e, object({{"tweener", scene}}), scene.get()},
        // Anything but a tweener is no place to run: the default stands.
        {"a number as the option", e, object({{"tweener", 5}}), e.get()},
        {"an entity's point as the option", point, object({{"tweener", point}}), Brim::tweener.get()},
        {"null as the option", e, object({{"tweener", rt::Dynamic()}}), e.get()},
    };
    for (const auto& c : cases) {
        auto t = Brim::tween(c.object, object({{"x", 10}}), 30, c.options);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(parentOf(t), c.expected) << c.name;
        EXPECT_TRUE(t->active) << c.name;
        // Cancelled so that no case's tween is left in the entity or the global tweener for the
        // next case to meet.
        t->cancel();
    }
}

TEST_F(BrimTweenTest, TypeOption) {
    auto e = rt::make<Entity>();
    struct Case {
        const char* name;
        rt::Dynamic options;
        rt::Ref<TweenType> expected;
    } cases[] = {
        {"none", rt::Dynamic(), TweenType::OneShot()},
        {"Looping", object({{"type", TweenType::Looping()}}), TweenType::Looping()},
        // Not a TweenType: no type, which a tween takes as Persist.
        {"a number", object({{"type", 1}}), TweenType::Persist()},
    };
    for (const auto& c : cases) {
        auto t = Brim::tween(e, object({{"x", 10}}), 3, c.options);
        EXPECT_EQ(typeOf(t), c.expected) << c.name;
        // Clears e so each case's tween is the only one it holds.
        e->clearTweens();
    }
}

TEST_F(BrimTweenTest, DelayWaitsOnTheGlobalTweenerAndEmptiesTheOption) {
    // The entity starts at x = 1, so the later start of 40 shows the start was read when the alarm
    // fired, not when tween was called.
    auto e = rt::make<Entity>(1.0, 0.0);
    auto options = object({{"delay", 10}, {"type", TweenType::Persist()}});
    // With a delay the call returns no tween: the tween does not exist until the alarm fires.
    EXPECT_FALSE(Brim::tween(e, object({{"x", 100}}), 30, options));
    // The delay is taken out of the options, while the other options stay for the call the alarm
    // makes.
    EXPECT_FALSE(options->has("delay"));
    EXPECT_TRUE(options->has("type"));
    EXPECT_FALSE(e->get_hasTween());
    auto alarm = headOf(Brim::tweener).as<Alarm>();
    ASSERT_TRUE(alarm) << "the wait runs on the global tweener, whatever the object";
    EXPECT_EQ(alarm->get_duration(), 10);

    // Nine of the ten units pass: the alarm has not fired and e still has no tween.
    for (int i = 0; i < 9; ++i) Brim::tweener->updateTweens();
    EXPECT_FALSE(e->get_hasTween());
    e->x = 40;  // the start is read when the tween is made
    Brim::tweener->updateTweens();
    EXPECT_FALSE(Brim::tweener->get_hasTween()) << "the alarm has gone";
    auto t = headOf(e).as<MultiVarTween>();
    ASSERT_TRUE(t);
    EXPECT_EQ(typeOf(t), TweenType::Persist());
    // _start holds the x read at creation, 40, not the 1 that e had when tween was called.
    EXPECT_EQ(rt::getField(t, "_start").toString(), "[40]");

    // A null delay is a delay of 0: the alarm finishes when it starts.
    auto f = rt::make<Entity>();
    // Still no tween returned, since a delay key was present, but the tween is attached by the
    // time the call ends.
    EXPECT_FALSE(Brim::tween(f, object({{"x", 5}}), 2, object({{"delay", rt::Dynamic()}})));
    EXPECT_TRUE(f->get_hasTween());
}

// When the alarm fires, the options are read again by a second call, a delay set during the wait
// included.
TEST_F(BrimTweenTest, DelayedOptionsAreReadWhenTheAlarmFires) {
    auto e = rt::make<Entity>();
    auto options = object({{"delay", 3}});
    // Waits 3; the delay of 2 and the type written during the wait are what the alarm's second
    // call reads, so the tween appears only after 3 + 2 = 5 updates.
    EXPECT_FALSE(Brim::tween(e, object({{"x", 10}}), 2, options));
    options->set("delay", 2);
    options->set("type", TweenType::Persist());
    for (int i = 0; i < 3; ++i) Brim::tweener->updateTweens();
    EXPECT_FALSE(e->get_hasTween()) << "the second call waits again";
    EXPECT_FALSE(options->has("delay"));
    auto wait = headOf(Brim::tweener).as<Alarm>();
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->get_duration(), 2);

    // Two more units end the second wait, after which the tween exists with the Persist type from
    // the changed options and the global tweener is empty.
    for (int i = 0; i < 2; ++i) Brim::tweener->updateTweens();
    auto t = headOf(e).as<MultiVarTween>();
    ASSERT_TRUE(t);
    EXPECT_EQ(typeOf(t), TweenType::Persist());
    EXPECT_FALSE(Brim::tweener->get_hasTween());
}

// A duration of 0 leaves nothing to run: the values are written at once, before the finish
// listeners run, and a one-shot tween is not left in a tweener (1,000 calls left 1,000).
TEST_F(BrimTweenTest, ZeroDurationEndsAtOnceOnItsEndValues) {
    auto e = rt::make<Entity>();
    int finishes = 0;
    auto complete = rt::Function::of([&](const rt::Args&) {
        EXPECT_EQ(e->x, 100);
        EXPECT_EQ(e->y, 50);
        ++finishes;
        return rt::Dynamic();
    });
    // x is reset each round so that every tween starts away from its target; the listener checks
    // that x and y are already 100 and 50 when it runs.
    for (int i = 0; i < 1000; ++i) {
        e->x = i;
        auto t = Brim::tween(e, object({{"x", 100}, {"y", 50}}), 0, object({{"complete", complete}}));
        ASSERT_TRUE(t);
        // Returned, but not active: it finished inside the call.
        EXPECT_FALSE(t->active);
        EXPECT_EQ(e->x, 100);
    }
    EXPECT_EQ(finishes, 1000);
    // After 1,000 one-shot tweens none is left on e.
    EXPECT_FALSE(e->get_hasTween());

    auto point = rt::make<nme::geom::Point>(1, 2);
    // A point with no options goes to the global tweener, which is left empty once the value is
    // written.
    Brim::tween(point, object({{"x", 7}}), 0);
    EXPECT_EQ(point->x, 7);
    EXPECT_FALSE(Brim::tweener->get_hasTween());

    // A persisting tween rests in its tweener at its end, as after any run.
    auto kept = Brim::tween(e, object({{"x", 3}}), 0, object({{"type", TweenType::Persist()}}));
    EXPECT_EQ(e->x, 3);
    EXPECT_EQ(parentOf(kept), e.get());

    Counter once;
    // An alarm of 0 calls its listener inside the call and does not stay on the global tweener.
    Brim::alarm(0, once.fn());
    EXPECT_EQ(once.calls, 1);
    EXPECT_FALSE(Brim::tweener->get_hasTween());
}

TEST_F(BrimTweenTest, ErrorsReachTheCallerAndAttachNothing) {
    auto e = rt::make<Entity>();
    // In the second case the value 1 is a number; the refusal is about the entity's own type
    // property, which holds a name, not about the 1.
    struct Case {
        const char* name;
        rt::Dynamic values;
        std::string message;
    } cases[] = {
        {"not an object", 7, "Unsupported MultiVar properties container - use Object containing key/value pairs."},
        {"not numeric", object({{"type", 1}}), "The property \"type\" is not numeric."},
    };
    for (const auto& c : cases) {
        try {
            Brim::tween(e, c.values, 3);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const rt::Error& err) {
            EXPECT_EQ(err.text(), c.message) << c.name;
        }
        // The throw leaves no tween attached to e.
        EXPECT_FALSE(e->get_hasTween()) << c.name;
    }
}

// A run that can never end (NaN or infinite duration or delay) is refused where it is asked for,
// before anything changes: no tween is attached, the options keep their delay, the entity stays put.
TEST_F(BrimTweenTest, DurationsAndDelaysThatNeverEndAreRefused) {
    // Each bad value is tried through every way a duration or delay reaches a tween here: tween's
    // duration, the delay option, alarm, Alarm's constructor and reset, a plain Tween, VarTween
    // and MultiVarTween.
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    using VarTween = com::brimlet::tweens::misc::VarTween;
    for (double bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        auto e = rt::make<Entity>(5.0, 0.0);
        auto options = object({{"delay", bad}});
        const std::function<void()> asks[] = {
            [&] { Brim::tween(e, object({{"x", 9}}), bad); },
            [&] { Brim::tween(e, object({{"x", 9}}), 3, options); },
            [&] { Brim::alarm(bad, nullptr); },
            [&] { rt::make<Alarm>(bad); },
            [&] { rt::make<Alarm>(2.0)->reset(bad); },
            [&] { rt::make<com::brimlet::Tween>(bad); },
            [&] { rt::make<VarTween>()->tween(e, "x", 9, bad); },
            [&] { rt::make<MultiVarTween>()->tween(e, object({{"x", 9}}), bad); },
        };
        // Every ask must throw an rt::Error whose text carries the finite-number message.
        for (std::size_t i = 0; i < std::size(asks); ++i) {
            SCOPED_TRACE(i);
            try {
                asks[i]();
                ADD_FAILURE() << "accepted";
            } catch (const rt::Error& err) {
                EXPECT_NE(err.text().find("must be a finite number, not "), std::string::npos) << err.text();
            }
        }
        EXPECT_FALSE(e->get_hasTween());
        EXPECT_FALSE(Brim::tweener->get_hasTween());
        // The delay option is still there, so the check runs before the option is emptied.
        EXPECT_TRUE(rt::hasField(options, "delay"));
        EXPECT_EQ(e->x, 5);
    }
    // A NaN written as the progress would stick for ever too; other values are taken as they are.
    auto t = rt::make<Alarm>(10.0);
    EXPECT_THROW(rt::setProperty(t, "percent", nan), rt::Error);
    // A progress of 3 is kept as it is: _time becomes 3 × 10 = 30, beyond the alarm's duration.
    t->set_percent(3);
    EXPECT_EQ(rt::getField(t, "_time").asFloat(), 30);
}

TEST_F(BrimTweenTest, AlarmFiresAfterItsDelay) {
    Counter once, every;
    // Alarm of 2 on the global tweener: nothing after one update, one call after the second.
    auto a = Brim::alarm(2, once.fn());
    EXPECT_TRUE(a->active);
    EXPECT_EQ(parentOf(a), Brim::tweener.get());
    // Looping with 2: over the six updates below it fires at the 2nd, 4th and 6th, hence 3 calls.
    auto loop = Brim::alarm(2, every.fn(), TweenType::Looping());
    auto owner = rt::make<Tweener>();
    Counter elsewhere;
    // A null type gives OneShot, and the alarm goes to owner, whose updateTweens is never called,
    // so elsewhere stays at 0.
    auto mine = Brim::alarm(1, elsewhere.fn(), nullptr, owner);
    EXPECT_EQ(parentOf(mine), owner.get());
    EXPECT_EQ(typeOf(mine), TweenType::OneShot());

    Brim::tweener->updateTweens();
    EXPECT_EQ(once.calls, 0);
    Brim::tweener->updateTweens();
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(parentOf(a), nullptr) << "a one-shot alarm leaves";
    for (int i = 0; i < 4; ++i) Brim::tweener->updateTweens();
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(every.calls, 3);
    EXPECT_EQ(parentOf(loop), Brim::tweener.get());
    EXPECT_EQ(elsewhere.calls, 0);
}

TEST_F(BrimTweenTest, ReachableByName) {
    const rt::ClassInfo& brim = Brim::staticClass();
    auto e = rt::make<Entity>();
    // 8 over 2 units with the default ease: one update leaves y at 4, halfway.
    auto t = rt::callStatic(brim, "tween", {e, object({{"y", 8}}), 2.0}).as<MultiVarTween>();
    ASSERT_TRUE(t);
    e->updateTweens();
    EXPECT_EQ(e->y, 4);

    Counter c;
    auto a = rt::callStatic(brim, "alarm", {1.0, c.fn()}).as<Alarm>();
    ASSERT_TRUE(a);
    EXPECT_EQ(typeOf(a), TweenType::OneShot());
    Brim::tweener->updateTweens();
    EXPECT_EQ(c.calls, 1);

    // The ease by name, as a value: the same numbers as the C++ function.
    auto f = rt::make<Entity>();
    // The ease is read by name as a static value; one of four units gives progress 0.25, so x must
    // equal 100 × cubeIn(0.25).
    auto eased = Brim::tween(f, object({{"x", 100}}), 4,
                             object({{"ease", rt::getStatic(com::brimlet::utils::Ease::staticClass(), "cubeIn")}}));
    f->updateTweens();
    EXPECT_EQ(f->x, 100 * Ease::cubeIn(0.25));
}

}  // namespace
