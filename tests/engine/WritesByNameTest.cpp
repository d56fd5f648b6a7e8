// Writes by name to what the engine's classes keep in step with other state of their own: refused
// (links, counts, heads, shared objects) or checked (values the loop and the tweens cannot serve),
// and what the class does next still works. The engine's own writes by name keep working.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ErrorText.h"
#include "EngineTestSupport.h"
#include "com/brimlet/Tween.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "com/brimlet/tweens/misc/VarTween.h"
#include "com/brimlet/utils/Input.h"
#include "nme/events/KeyboardEvent.h"

namespace {

using namespace com::brimlet;
using rt::Dynamic;

using testsupport::errorOf;

// Each test starts and ends with Brim's static state reset, so the statics these tests write
// (Brim::fixed, the scene, Input's counts) do not carry over into the next test.
class WritesByName : public testing::Test {
protected:
    void SetUp() override { enginetest::resetBrim(); }
    void TearDown() override { enginetest::resetBrim(); }
};

TEST_F(WritesByName, InputCountsAreRefusedAndTheStepStillClears) {
    const rt::ClassInfo& input = utils::Input::staticClass();
    // Each case pairs a count with a value it cannot hold: 1000 lies past the end of Input's
    // lists, and -5 would index before their start.
    struct Case {
        const char* member;
        Dynamic value;
    } cases[] = {{"_pressNum", 1000}, {"_releaseNum", -5}, {"_keyNum", 7}};
    for (const Case& c : cases) {
        // errorOf runs the write and returns the text of the error it raises; the text is the
        // class's dotted path, then the member, then "is read-only by name".
        EXPECT_EQ(errorOf([&] { rt::setStatic(input, c.member, c.value); }),
                  std::string("com.brimlet.utils.Input.") + c.member + " is read-only by name");
        // After the refused write the count still reads 0, the value it has straight after the
        // reset.
        EXPECT_EQ(rt::getStatic(input, c.member), Dynamic(0));
    }
    utils::Input::update();  // wrote past its list, or at list[-5], when the counts took the values
    EXPECT_FALSE(utils::Input::pressed(-1));
}

TEST_F(WritesByName, SceneAndEntityLinksAreRefused) {
    auto scene = rt::make<Scene>();
    auto a = rt::make<Entity>(), b = rt::make<Entity>();
    scene->add(a);
    scene->add(b);
    // updateLists commits both adds, so the update list and the links written below exist before
    // the writes are tried.
    scene->updateLists();
    EXPECT_EQ(errorOf([&] { rt::setField(scene, "_updateFirst", Dynamic()); }),
              "com.brimlet.Scene._updateFirst is read-only by name");
    EXPECT_EQ(errorOf([&] { rt::setProperty(scene, "_count", 5); }), "com.brimlet.Scene._count is read-only by name");
    EXPECT_EQ(errorOf([&] { rt::setField(b, "_updateNext", Dynamic()); }),
              "com.brimlet.Entity._updateNext is read-only by name");
    EXPECT_EQ(errorOf([&] { rt::setField(a, "_layer", 3); }), "com.brimlet.Entity._layer is read-only by name");
    EXPECT_EQ(errorOf([&] { rt::setField(a, "_type", "t"); }), "com.brimlet.Entity._type is read-only by name");
    EXPECT_EQ(errorOf([&] { rt::setField(a, "_point", Dynamic()); }), "com.brimlet.Entity._point is read-only by name");
    // b, the later add, still heads the update list, so none of the refused writes to links or
    // counts reached the lists.
    EXPECT_EQ(scene->get_first(), b);
    // The public ways still work, and keep the lists in step.
    rt::setProperty(a, "layer", 3);
    rt::setProperty(a, "type", "t");
    // The layer setter moved a to layer 3 and into that layer's list, which now counts exactly one
    // entity.
    EXPECT_EQ(scene->layerCount(3), 1);
    EXPECT_EQ(scene->typeFirst("t"), a);
    a = b = nullptr;  // the scene holds them still, through its update list
    // removeAll followed by updateLists walks every link to its end; a count of 0 shows that the
    // lists the refused writes aimed at are still whole.
    scene->removeAll();
    scene->updateLists();
    EXPECT_EQ(scene->get_count(), 0);
}

TEST_F(WritesByName, ATweensNextIsRefusedAndTheWalkEnds) {
    // With Brim::fixed set, each updateTweens advances a tween by 1, and the check on _time relies
    // on that step.
    Brim::fixed = true;
    auto owner = rt::make<Tweener>();
    auto t = rt::make<Tween>(3.0), u = rt::make<Tween>(3.0);
    owner->addTween(t, true);
    owner->addTween(u, true);
    EXPECT_EQ(errorOf([&] { rt::setField(t, "_next", Dynamic(u)); }), "com.brimlet.Tween._next is read-only by name");
    // Clearing the tweener's head would have dropped both tweens from the walk; because it is
    // refused, t stays reachable.
    EXPECT_EQ(errorOf([&] { rt::setField(owner, "_tween", Dynamic()); }),
              "com.brimlet.Tweener._tween is read-only by name");
    owner->updateTweens();
    // One step on a tween of length 3, starting from 0, gives _time 1, so the walk reached t
    // through the untouched head.
    EXPECT_EQ(rt::getField(t, "_time").asFloat(), 1);
}

// Values the loop or the tweens cannot serve: refused with a clear error, the old value kept.
TEST_F(WritesByName, ValuesTheLoopCannotServeAreChecked) {
    // The platform clock starts at 1000; at the end it is moved to 1100 to drive one timer tick.
    auto& clock = enginetest::freshPlatform(640, 480, 1000);
    rt::Ref<Engine> engine;
    enginetest::createWindow(640, 480, [&] { engine = rt::make<Engine>(320, 240, 60.0, true); });
    // The engine exists only if createWindow ran the callback, so without one the test stops here.
    ASSERT_TRUE(engine);
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    auto tween = rt::make<Tween>(3.0);
    const rt::ClassInfo& brim = Brim::staticClass();
    // Each case carries its own write and read, so statics on Brim and fields on the engine, the
    // scene and a tween can share one loop.
    struct Case {
        std::function<void(const Dynamic&)> write;
        // Brim.log is read back as whether it is set, a value that can be compared before and
        // after the write.
        std::function<Dynamic()> read;
        Dynamic value;
        std::string message;
    } cases[] = {
        {[&](const Dynamic& v) { rt::setStatic(brim, "tweener", v); }, [&] { return rt::getStatic(brim, "tweener"); },
         Dynamic(), "Brim.tweener cannot be null"},
        {[&](const Dynamic& v) { rt::setStatic(brim, "camera", v); }, [&] { return rt::getStatic(brim, "camera"); },
         Dynamic(), "Brim.camera cannot be null"},
        {[&](const Dynamic& v) { rt::setStatic(brim, "rate", v); }, [&] { return rt::getStatic(brim, "rate"); }, nan,
         "Brim.rate must be a finite number of 0 or more, not nan"},
        {[&](const Dynamic& v) { rt::setStatic(brim, "elapsed", v); }, [&] { return rt::getStatic(brim, "elapsed"); },
         inf, "Brim.elapsed must be a finite number of 0 or more, not inf"},
        {[&](const Dynamic& v) { rt::setStatic(brim, "assignedFrameRate", v); },
         [&] { return rt::getStatic(brim, "assignedFrameRate"); }, 0.0,
         "Brim.assignedFrameRate must be a number above 0 and at most 1000, not 0"},
        {[&](const Dynamic& v) { rt::setStatic(brim, "log", v); }, [&] { return Dynamic(bool(Brim::log)); }, Dynamic(),
         "Brim.log must be a function"},
        {[&](const Dynamic& v) { rt::setStatic(brim, "screen", v); }, [&] { return rt::getStatic(brim, "screen"); },
         Dynamic(), "com.brimlet.Brim.screen is read-only by name"},
        {[&](const Dynamic& v) { rt::setField(engine, "_delta", v); }, [&] { return rt::getField(engine, "_delta"); },
         nan, "Engine._delta must be a finite number, not nan"},
        {[&](const Dynamic& v) { rt::setField(engine, "_rate", v); }, [&] { return rt::getField(engine, "_rate"); },
         0.0, "com.brimlet.Engine._rate is read-only by name"},
        {[&](const Dynamic& v) { rt::setField(engine, "tickRate", v); }, [&] { return rt::getField(engine, "tickRate"); },
         0, "Engine tickRate must be at least 1, not 0"},
        {[&](const Dynamic& v) { rt::setField(engine, "maxElapsed", v); },
         [&] { return rt::getField(engine, "maxElapsed"); }, -1.0,
         "Engine.maxElapsed must be a finite number above 0, not -1"},
        {[&](const Dynamic& v) { rt::setField(Brim::get_scene(), "camera", v); },
         [&] { return rt::getField(Brim::get_scene(), "camera"); }, Dynamic(), "Scene.camera cannot be null"},
        {[&](const Dynamic& v) { rt::setField(tween, "_target", v); }, [&] { return rt::getField(tween, "_target"); },
         nan, "Tween duration must be a finite number, not nan"},
        {[&](const Dynamic& v) { rt::setField(tween, "_time", v); }, [&] { return rt::getField(tween, "_time"); }, nan,
         "Tween time must be a number, not nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The value is captured before the write, so the check after it can show that the refused
        // write kept it.
        Dynamic before = c.read();
        EXPECT_EQ(errorOf([&] { c.write(c.value); }), c.message);
        EXPECT_EQ(c.read(), before);
    }
    // The engine runs on with what it had.
    clock.setNow(1100);
    // One timer tick with the clock 100 past the start; elapsed still comes out as 1/60, the step
    // for the 60 passed to Engine, and nothing of the rejected nan, inf or 0 reaches it.
    engine->onTimer();
    EXPECT_DOUBLE_EQ(Brim::elapsed, 1.0 / 60);
}

// The engine's own writes by name: tweens write numbers into fields and through setters.
TEST_F(WritesByName, TweensStillWriteByName) {
    // With fixed steps of 1, two updateTweens calls carry both tweens of length 2 to their ends.
    Brim::fixed = true;
    auto e = rt::make<Entity>();
    auto values = rt::make<rt::DynamicObject>();
    values->set("x", 10);
    values->set("originX", 4);
    // The values object names plain fields, x and originX, which the tween writes by name.
    Brim::tween(e, Dynamic(values), 2);
    auto v = rt::make<tweens::misc::VarTween>();
    // layer is reached by name through its setter, since _layer itself is refused; the setter
    // keeps the scene's layer lists in step.
    v->tween(e, "layer", 4, 2);
    e->addTween(v);
    e->updateTweens();
    e->updateTweens();
    EXPECT_EQ(e->x, 10);
    EXPECT_EQ(e->originX, 4);
    // A layer of 4 shows that the tween's write went through the public setter and was not
    // refused.
    EXPECT_EQ(e->get_layer(), 4);
}

}  // namespace
