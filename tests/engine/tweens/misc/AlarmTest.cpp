/*
 * Drives Alarm through a fixture tweener named owner: each step counts down, and the counter
 * callback checks the event is FINISH and tallies firings. The tests check the countdown and
 * reset, how Persist, Looping and OneShot alarms end, and countdown in seconds when the step is
 * variable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "OwnedTweenTest.h"
#include "rt/Reflect.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/tweens/TweenEvent.h"
#include "com/brimlet/tweens/misc/Alarm.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::Tweener;
using com::brimlet::TweenType;
using com::brimlet::tweens::TweenEvent;
using com::brimlet::tweens::misc::Alarm;

class AlarmTest : public tweentest::OwnedTweenTest {
protected:
    rt::Function counter() {
        // The callback captures the fixture, so cases that reuse it must reset fired first.
        return rt::Function::of([this](const rt::Args& a) {
            EXPECT_EQ(a[0].as<TweenEvent>()->type, TweenEvent::FINISH);
            ++fired;
            return rt::Dynamic();
        });
    }
    int fired = 0;
};

TEST_F(AlarmTest, CountsDownAndFiresThenResets) {
    auto a = rt::make<Alarm>(3.0, counter());
    owner->addTween(a, true);
    EXPECT_EQ(a->get_remaining(), 3);
    std::vector<double> remaining;
    for (int i = 0; i < 3; ++i) {
        owner->updateTweens();
        remaining.push_back(rt::getProperty(a, "remaining").asFloat());
    }
    // A 3-step alarm reads 2, 1, 0 and fires once, on the step that reaches 0.
    EXPECT_EQ(remaining, (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(a->active) << "Persist by default";

    // reset gives a new duration and zero elapsed time, and makes the tween active again.
    a->reset(5);
    EXPECT_TRUE(a->active);
    EXPECT_EQ(rt::getProperty(a, "duration").asFloat(), 5);
    EXPECT_EQ(rt::getProperty(a, "elapsed").asFloat(), 0);
    owner->updateTweens();
    EXPECT_EQ(a->get_elapsed(), 1);
}

TEST_F(AlarmTest, EndBehaviourByType) {
    struct Case {
        const char* name;
        rt::Ref<TweenType> type;
        int firedAfterSix;
        bool stillOwned;
    } cases[] = {
        {"Persist", TweenType::Persist(), 1, true},
        {"Looping", TweenType::Looping(), 3, true},
        {"OneShot", TweenType::OneShot(), 1, false},
    };
    for (const auto& c : cases) {
        fired = 0;
        auto a = rt::make<Alarm>(2.0, counter(), c.type);
        owner->addTween(a, true);
        // Over six steps of a 2-step alarm, Looping fires three times; Persist and OneShot fire
        // once, and only OneShot leaves the owner.
        for (int i = 0; i < 6; ++i) owner->updateTweens();
        EXPECT_EQ(fired, c.firedAfterSix) << c.name;
        EXPECT_EQ(rt::getField(a, "_parent").asObject().get() == owner.get(), c.stillOwned) << c.name;
        // The owner is shared across cases, so it is cleared before the next alarm joins.
        owner->clearTweens();
    }
}

TEST_F(AlarmTest, InSecondsWhenTheStepIsVariable) {
    Brim::fixed = false;
    Brim::elapsed = 0.25;
    auto a = rt::make<Alarm>(1.0, counter());
    owner->addTween(a, true);
    // Each step takes 0.25 seconds, so three steps leave 0.25 of 1.0 and the fourth fires.
    for (int i = 0; i < 3; ++i) owner->updateTweens();
    EXPECT_EQ(a->get_remaining(), 0.25);
    EXPECT_EQ(fired, 0);
    owner->updateTweens();
    EXPECT_EQ(fired, 1);
}

}  // namespace
