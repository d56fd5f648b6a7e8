/*
 * Tests Tweener's list of Tweens and the timing and events of each Tween. A tweener walks its
 * tweens from newest to oldest on each updateTweens, and a tween can finish, restart or change
 * tweeners while that walk is under way. The fixture sets Brim::fixed, so a tween's duration
 * counts updateTweens calls; one test turns it off to count Brim::elapsed seconds. Private timing
 * and links (_t, _time, _parent, _next, _prev, _tween) are read by reflection, and a Log records
 * START, UPDATE and FINISH events as "name:type".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/Tween.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/Tweener.h"
#include "com/brimlet/tweens/TweenEvent.h"
#include "rt/Enum.h"

using com::brimlet::Brim;
using com::brimlet::Tween;
using com::brimlet::Tweener;
using com::brimlet::TweenType;
using com::brimlet::tweens::TweenEvent;

namespace {

// Records the events each tween dispatches, as "name:type".
struct Log {
    std::vector<std::string> lines;
    // Adds one listener for each of the three event types. The lambda captures this Log, so the
    // Log must outlive the tween's events.
    void watch(const rt::Ref<Tween>& t, const std::string& name) {
        for (const std::string& type : {TweenEvent::START, TweenEvent::UPDATE, TweenEvent::FINISH})
            t->addEventListener(type, rt::Function::of([this, name](const rt::Args& a) -> rt::Dynamic {
                lines.push_back(name + ":" + a[0].as<TweenEvent>()->type);
                return {};
            }));
    }
};

class TweenerTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        Brim::fixed = true;
    }
    rt::Ref<Tweener> owner = rt::make<Tweener>();
    Log log;
};

// A tween's internal timing, by name.
double num(const rt::Ref<Tween>& t, const std::string& name) { return rt::getField(t, name).asFloat(); }

// The third constructor argument is always null here.
rt::Ref<Tween> tween(double duration, const rt::Ref<TweenType>& type = nullptr, const rt::Function& ease = nullptr) {
    return rt::make<Tween>(duration, type, nullptr, ease);
}

// The tweens are added as A, B, C and updated as C, B, A: each new tween goes to the head of the
// list.
TEST_F(TweenerTest, NewestTweenUpdatesFirst) {
    auto a = tween(5), b = tween(5), c = tween(5);
    for (auto [t, n] : {std::pair{a, "A"}, {b, "B"}, {c, "C"}}) {
        owner->addTween(t, true);
        log.watch(t, n);
    }
    owner->updateTweens();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C:update", "B:update", "A:update"}));
}

TEST_F(TweenerTest, OneShotEndingMidWalkLeavesAndTheWalkGoesOn) {
    auto a = tween(5), mid = tween(1, TweenType::OneShot()), c = tween(5);
    owner->addTween(a, true);
    owner->addTween(mid, true);
    owner->addTween(c, true);
    log.watch(a, "A");
    log.watch(c, "C");
    // A raw pointer, so the listener stored in mid does not keep mid alive. A captured Ref would
    // stop weak from expiring below.
    Tween* m = mid.get();
    mid->addEventListener(TweenEvent::FINISH, rt::Function::of([this, m](const rt::Args&) -> rt::Dynamic {
        log.lines.push_back(std::string("mid:finish parent=") + (rt::getField(rt::Dynamic(m), "_parent").isNull() ? "null" : "set"));
        return {};
    }));
    rt::WeakRef<Tween> weak(mid.get());
    mid = nullptr;  // the tweener's list is its only owner now

    owner->updateTweens();
    // The one-shot is already out of its tweener (_parent null) when its finish listeners run. The
    // walk then goes on to A.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"C:update", "mid:finish parent=null", "A:update"}));
    EXPECT_TRUE(weak.expired());
    // With mid gone, C and A are linked directly and C stays the head.
    EXPECT_EQ(rt::getField(owner, "_tween").asObject(), c);
    EXPECT_EQ(rt::getField(c, "_next").asObject(), a);
    EXPECT_EQ(rt::getField(a, "_prev").asObject(), c);
}

TEST_F(TweenerTest, FixedStepProgressAndEase) {
    auto t = tween(3, TweenType::Persist(), rt::Function::of([](const rt::Args& a) -> rt::Dynamic {
                       return a[0].asFloat() * 0.5 + 5;  // any value: the end is still exactly 1
                   }));
    owner->addTween(t, true);
    owner->updateTweens();
    // The ease maps linear progress. After 1 of 3 steps it gives 1/3 * 0.5 + 5, but at the end _t
    // is set to exactly 1 whatever the ease returns.
    EXPECT_DOUBLE_EQ(num(t, "_t"), 1.0 / 3 * 0.5 + 5);
    EXPECT_EQ(rt::getField(t, "_finish"), rt::Dynamic(false));
    owner->updateTweens();
    owner->updateTweens();
    EXPECT_EQ(num(t, "_t"), 1);
    // Persist: at rest, still in its tweener, ready to start again.
    EXPECT_FALSE(t->active);
    EXPECT_EQ(num(t, "_time"), 3);
    EXPECT_EQ(rt::getField(t, "_parent").asObject(), owner);
    t->start();
    EXPECT_TRUE(t->active);
    EXPECT_EQ(num(t, "_time"), 0);
}

TEST_F(TweenerTest, SecondsWhenNotFixed) {
    Brim::fixed = false;
    Brim::elapsed = 0.25;
    auto t = tween(1);
    owner->addTween(t, true);
    owner->updateTweens();
    // With fixed off, a step adds Brim::elapsed: 0.25 s of a 1 s tween.
    EXPECT_DOUBLE_EQ(num(t, "_t"), 0.25);
}

TEST_F(TweenerTest, LoopingEndCarriesTheRemainder) {
    auto t = tween(5, TweenType::Looping(), rt::Function::of([](const rt::Args& a) -> rt::Dynamic {
                       return a[0].asFloat() * 2;
                   }));
    owner->addTween(t, true);
    log.watch(t, "L");
    // A duration of 5 steps and 1 step per update, so this update overshoots by 0.5.
    rt::setField(t, "_time", 4.5);  // the next step takes it to 5.5
    owner->updateTweens();
    // On overshoot a looping tween dispatches update, then start, then finish, all within the one
    // updateTweens.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"L:update", "L:start", "L:finish"}));
    EXPECT_EQ(num(t, "_time"), 0);
    // The 0.5 remainder of 5 is 0.1, and the ease doubles it to 0.2, while _time reads 0.
    EXPECT_DOUBLE_EQ(num(t, "_t"), 0.2);
    EXPECT_TRUE(t->active);
    EXPECT_EQ(rt::getField(t, "_finish"), rt::Dynamic(false));
}

// Nothing is left to run: the tween ends as it starts, and ends by its type, so a one-shot tween
// does not rest in its tweener.
TEST_F(TweenerTest, ZeroDurationFinishesAtStart) {
    struct Case {
        const char* name;
        rt::Ref<TweenType> type;
        bool stays;
    } cases[] = {
        {"Persist", TweenType::Persist(), true},
        {"Looping", TweenType::Looping(), true},
        {"OneShot", TweenType::OneShot(), false},
    };
    for (const auto& c : cases) {
        Log seen;
        auto t = tween(0, c.type);
        seen.watch(t, "Z");
        // Added with start: with duration 0 it finishes at once, with only a finish event.
        owner->addTween(t, true);
        EXPECT_EQ(seen.lines, (std::vector<std::string>{"Z:finish"})) << c.name;
        EXPECT_FALSE(t->active) << c.name;
        EXPECT_EQ(owner->get_hasTween(), c.stays) << c.name;
        // Empties the owner so each case starts from no tweens.
        owner->clearTweens();
    }
}

TEST_F(TweenerTest, ErrorsKeepTheirTexts) {
    auto t = tween(1);
    owner->addTween(t);
    auto other = rt::make<Tweener>();
    // The same error comes whether the second add is to its own tweener or to another.
    for (auto& target : {owner, other}) {
        try {
            target->addTween(t);
            FAIL() << "added twice";
        } catch (const rt::Error& e) {
            EXPECT_STREQ(e.what(), "Cannot add a Tween object more than once.");
        }
    }
    try {
        other->removeTween(t);
        FAIL() << "removed from a stranger";
    } catch (const rt::Error& e) {
        EXPECT_STREQ(e.what(), "Core object does not contain Tween.");
    }
}

TEST_F(TweenerTest, CancelClearAndUnattachedOneShot) {
    auto loose = tween(1);
    loose->active = true;
    // A tween that is not in a tweener can be cancelled, which only clears active.
    loose->cancel();  // in no tweener: only stops
    EXPECT_FALSE(loose->active);

    auto oneShot = tween(1, TweenType::OneShot());
    oneShot->start();
    oneShot->update();
    oneShot->finish();  // nothing to leave: no error
    EXPECT_FALSE(oneShot->active);

    auto a = tween(2), b = tween(2);
    owner->addTween(a, true);
    owner->addTween(b, true);
    owner->clearTweens();
    EXPECT_FALSE(owner->get_hasTween());
    EXPECT_FALSE(a->active);
    // clearTweens unlinks each tween, so it has no parent or neighbours and may be added again.
    EXPECT_TRUE(rt::getField(b, "_parent").isNull());
    EXPECT_TRUE(rt::getField(b, "_next").isNull());
    owner->addTween(a);  // free again: may be added anew
    EXPECT_TRUE(owner->get_hasTween());
}

// A listener that moves the next tween of the walk into another tweener must not take the walk
// along into that tweener's list.
TEST_F(TweenerTest, WalkStaysInItsOwnList) {
    auto other = rt::make<Tweener>();
    auto stranger = tween(5), moved = tween(5), mover = tween(5);
    other->addTween(stranger, true);
    owner->addTween(moved, true);
    owner->addTween(mover, true);  // first in the walk
    mover->addEventListener(TweenEvent::UPDATE, rt::Function::of([&](const rt::Args&) -> rt::Dynamic {
        if (rt::getField(moved, "_parent").asObject() == owner) {
            owner->removeTween(moved);
            other->addTween(moved, true);
        }
        return {};
    }));
    owner->updateTweens();
    // mover advanced one step. Neither moved nor stranger was updated: the walk did not follow
    // moved into other's list.
    EXPECT_EQ(num(mover, "_time"), 1);
    EXPECT_EQ(num(moved, "_time"), 0);
    EXPECT_EQ(num(stranger, "_time"), 0) << "updated by a tweener it is not in";
}

TEST_F(TweenerTest, PercentAndScale) {
    auto t = tween(10);
    owner->addTween(t, true);
    owner->updateTweens();
    // Setting percent moves _time to percent * duration, 0.5 * 10 = 5.
    rt::setProperty(t, "percent", 0.5);
    EXPECT_EQ(num(t, "_time"), 5);
    // scale keeps 0.1 from the one update until another update recomputes it.
    EXPECT_DOUBLE_EQ(rt::getProperty(t, "scale").asFloat(), 0.1);  // until the next update
    EXPECT_DOUBLE_EQ(t->get_percent(), 0.5);
}

TEST_F(TweenerTest, TweenTypeByName) {
    EXPECT_EQ(TweenType::OneShot()->toString(), "TweenType.OneShot");
    EXPECT_EQ(rt::createEnum(TweenType::staticClass(), "Looping"), TweenType::Looping());
    // The inner try checks the error's text, then rethrows so EXPECT_THROW sees the rt::Error.
    EXPECT_THROW(
        try { rt::createEnum(TweenType::staticClass(), "Twice"); } catch (const rt::Error& e) {
            EXPECT_STREQ(e.what(), "Invalid constructor");
            throw;
        },
        rt::Error);
    EXPECT_THROW(
        try { rt::createEnum(TweenType::staticClass(), "Persist", {1}); } catch (const rt::Error& e) {
            EXPECT_STREQ(e.what(), "Invalid Arg Count");
            throw;
        },
        rt::Error);
    EXPECT_EQ(rt::getStatic(TweenEvent::staticClass(), "FINISH"), rt::Dynamic("finish"));
}

}  // namespace

// A tween sends its events again in one object while no listener keeps it: one a listener kept
// stays as it was (its type and target), a listener that starts the tween again from its finish
// gets a start event of its own while the finish stays a finish, and the tween is freed once its
// owners let go, whether a listener kept an event or not.
TEST_F(TweenerTest, EventsKeptByListenersStayTheirsAndFreeTheTween) {
    // Runs once with the update events dropped and once with each one kept by the listener.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "a listener keeps each event" : "no listener keeps one");
        auto t = rt::make<Tween>(2.0, TweenType::Persist(), nullptr, nullptr);
        owner->addTween(t, true);
        std::vector<rt::Ref<TweenEvent>> kept;
        std::vector<std::string> seen;
        // Raw, so the finish listener stored in t does not own t; otherwise weak could never
        // expire.
        Tween* raw = t.get();
        t->addEventListener(TweenEvent::UPDATE, rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
            if (keep) kept.push_back(a[0].as<TweenEvent>());
            return {};
        }));
        t->addEventListener(TweenEvent::FINISH, rt::Function::of([&, raw](const rt::Args& a) -> rt::Dynamic {
            seen.push_back(a[0].as<TweenEvent>()->type);
            // Restarting from inside the finish listener dispatches a start event in the middle of
            // the finish dispatch. The finish event itself still reads as a finish afterwards.
            raw->start();
            seen.push_back(a[0].as<TweenEvent>()->type);
            return {};
        }));
        t->addEventListener(TweenEvent::START, rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
            seen.push_back(a[0].as<TweenEvent>()->type);
            return {};
        }));
        // With Persist and duration 2, four updates give two finishes (at updates 2 and 4), each
        // restarted by the listener. Each finish yields finish, start, finish in seen.
        for (int i = 0; i < 4; ++i) owner->updateTweens();
        const std::vector<std::string> round{TweenEvent::FINISH, TweenEvent::START, TweenEvent::FINISH};
        std::vector<std::string> expected = round;
        expected.insert(expected.end(), round.begin(), round.end());
        EXPECT_EQ(seen, expected);
        if (keep) {
            ASSERT_EQ(kept.size(), 4u);
            for (const auto& e : kept) {
                EXPECT_EQ(e->type, TweenEvent::UPDATE);
                EXPECT_EQ(e->get_target().get(), t.get());
            }
            // Kept events are separate objects, not one object reused across updates.
            EXPECT_NE(kept[0].get(), kept[1].get());
        }
        rt::WeakRef<Tween> weak(t.get());
        owner->removeTween(t);
        t = nullptr;
        kept.clear();
        EXPECT_TRUE(weak.expired());
    }
}
