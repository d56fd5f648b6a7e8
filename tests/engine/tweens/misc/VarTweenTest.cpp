/*
 * Tests VarTween, which moves one numeric member of an object from its current value to a target
 * over a duration. Each tween is driven by the fixture's own tweener in fixed-step mode. Gauge
 * supplies a reflected property whose setter counts its calls, beside a plain numeric field and a
 * string field. That lets the tests see writes go through the setter and see a non-numeric member
 * refused. Each test starts a tween with tween(object, name, target, duration[, ease]) and
 * advances it with steps. Results are read directly or by reflecting the tween's fields _parent,
 * _start, _range and _property.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OwnedTweenTest.h"
#include "rt/Reflect.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/tweens/TweenEvent.h"
#include "com/brimlet/tweens/misc/VarTween.h"
#include "com/brimlet/utils/Ease.h"
#include "rt/DynamicObject.h"

namespace vartweentest {

// A property whose setter counts its calls, beside a plain field.
class Gauge : public rt::Object {
    BRIM_CLASS(Gauge, rt::Object)
public:
    double plain = 0;
    int setterCalls = 0;
    double get_level() const { return _level; }
    // Counts every call, so a test can tell how many writes the tween made through the reflected
    // property.
    double set_level(double v) {
        ++setterCalls;
        _level = v;
        return v;
    }
    // A string member: tweening it must fail as not numeric, as the Errors test checks.
    std::string label = "high";

private:
    double _level = 0;
};
// Exposes plain and label as fields and level as a getter/setter property. A name not listed here,
// such as "nothing", is unknown to reflection.
BRIM_REFLECT(Gauge, "vartweentest.Gauge") {
    r.field("plain", &Gauge::plain)
        .property("level", &Gauge::get_level, &Gauge::set_level)
        .field("label", &Gauge::label);
}

}  // namespace vartweentest

namespace {

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Tweener;
using com::brimlet::TweenType;
using com::brimlet::tweens::TweenEvent;
using com::brimlet::tweens::misc::VarTween;
using vartweentest::Gauge;

class VarTweenTest : public tweentest::OwnedTweenTest {};

TEST_F(VarTweenTest, MovesAnEntityStepByStepAndEndsByItsType) {
    auto e = rt::make<Entity>(20.0, 0.0);
    // A one-shot tween with no callback. On finishing it leaves its tweener, which the last check
    // reads through _parent.
    auto t = rt::make<VarTween>(nullptr, TweenType::OneShot());
    owner->addTween(t);
    // From 20 to 100 over 4 steps, each fixed step adds 80 / 4 = 20, giving 40, 60, 80, 100.
    t->tween(e, "x", 100, 4);
    EXPECT_TRUE(t->active);
    std::vector<double> xs;
    for (int i = 0; i < 4; ++i) {
        steps(1);
        xs.push_back(e->x);
    }
    EXPECT_EQ(xs, (std::vector<double>{40, 60, 80, 100}));
    EXPECT_FALSE(t->active);
    EXPECT_EQ(rt::getField(t, "_parent").asObject().get(), nullptr) << "a one-shot tween leaves its tweener";
}

TEST_F(VarTweenTest, WritesThroughTheSetterOnEveryUpdate) {
    auto g = rt::make<Gauge>();
    // Start the level at 10, then zero the counter so only the tween's writes are counted.
    g->set_level(10);
    g->setterCalls = 0;
    auto t = rt::make<VarTween>();
    owner->addTween(t);
    // quadIn is fetched from Ease by name as a function value, the form a tween holds.
    t->tween(g, "level", 20, 2, rt::getStatic(com::brimlet::utils::Ease::staticClass(), "quadIn").asFunction());
    steps(1);
    EXPECT_EQ(g->setterCalls, 1);
    // After 1 of 2 steps t = 0.5 and quadIn gives 0.25, so 10 + 0.25 × (20 − 10) = 12.5.
    EXPECT_EQ(g->get_level(), 10 + 10 * 0.25) << "eased: quadIn(0.5)";
    steps(1);
    EXPECT_EQ(g->setterCalls, 2);
    EXPECT_EQ(g->get_level(), 20) << "the last update writes the target exactly";
    EXPECT_FALSE(t->active) << "Persist by default: it rests in its tweener";
    EXPECT_EQ(rt::getField(t, "_parent").asObject().get(), owner.get());
}

TEST_F(VarTweenTest, ReadsAnAnonymousObjectAndAMissingMemberAsZero) {
    auto o = rt::make<rt::DynamicObject>();
    auto t = rt::make<VarTween>();
    owner->addTween(t);
    t->tween(o, "n", 8, 2);  // absent: starts from 0, and the write adds the field
    steps(1);
    // One of two steps from 0 toward 8 gives 4.
    EXPECT_EQ(o->get("n").asFloat(), 4);

    // A class without the member: read as 0, and every write is ignored.
    auto g = rt::make<Gauge>();
    auto u = rt::make<VarTween>();
    owner->addTween(u);
    // Gauge has no member called nothing, so the start is read as 0 and no write lands anywhere.
    u->tween(g, "nothing", 8, 2);
    EXPECT_NO_THROW(steps(2));
    // Reading the unknown name afterwards still yields null, so no field was created by the
    // writes.
    EXPECT_TRUE(rt::getProperty(g, "nothing").isNull());
}

// Each case must throw rt::Error with the listed text and leave the tween inactive.
TEST_F(VarTweenTest, Errors) {
    struct Case {
        const char* name;
        rt::Dynamic object;
        std::string property;
        std::string message;
    } cases[] = {
        {"null", rt::Dynamic(), "x", "A valid object was not passed."},
        {"number", rt::Dynamic(5), "x", "A valid object was not passed."},
        {"Bool", rt::Dynamic(true), "x", "A valid object was not passed."},
        {"function", rt::Dynamic(rt::Function::of([](const rt::Args&) { return rt::Dynamic(); })), "x",
         "A valid object was not passed."},
        {"enumeration value", rt::Dynamic(TweenType::Looping()), "x", "A valid object was not passed."},
        {"string member", rt::Dynamic(rt::make<Gauge>()), "label", "The property \"label\" is not numeric."},
    };
    // A fresh tween per case, so a failed earlier call cannot affect the active check of a later
    // one.
    for (auto& c : cases) {
        auto t = rt::make<VarTween>();
        try {
            t->tween(c.object, c.property, 1, 1);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), c.message) << c.name;
        }
        EXPECT_FALSE(t->active) << c.name << ": not started";
    }
    // A non-numeric value that is an object: the entity's mask.
    auto e = rt::make<Entity>();
    e->set_mask(rt::make<com::brimlet::Mask>());
    try {
        // The mask passes as an object but holds no number, so it fails the numeric check instead.
        rt::make<VarTween>()->tween(e, "mask", 1, 1);
        ADD_FAILURE() << "no error";
    } catch (const rt::Error& err) {
        EXPECT_EQ(err.text(), "The property \"mask\" is not numeric.");
    }
}

TEST_F(VarTweenTest, ZeroDurationFinishesAtOnce) {
    auto e = rt::make<Entity>(3.0, 0.0);
    int finishes = 0;
    // The constructor's callback receives the FINISH event and checks that the end value is
    // already written.
    auto t = rt::make<VarTween>(rt::Function::of([&](const rt::Args& a) {
        EXPECT_EQ(a[0].as<TweenEvent>()->type, TweenEvent::FINISH);
        EXPECT_EQ(e->x, 9) << "the end value is in place when the tween finishes";
        ++finishes;
        return rt::Dynamic();
    }));
    // Duration 0 finishes inside this call: no tweener or step is involved, and the callback fires
    // exactly once.
    t->tween(e, "x", 9, 0);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(t->active);
    EXPECT_EQ(e->x, 9);
}

TEST_F(VarTweenTest, ByNameConstructionAndTween) {
    auto e = rt::make<Entity>(0.0, 10.0);
    // Built from its class by reflection with no arguments, so every constructor default applies.
    auto t = rt::dynamicCast<VarTween>(rt::createInstance(VarTween::staticClass(), {}));
    ASSERT_TRUE(t);
    // Called by name before the tween joins the owner. Start 10 and range 30 − 10 = 20 are
    // recorded by this call.
    rt::callMethod(t, "tween", {e, "y", 30.0, 2.0});
    owner->addTween(t);
    steps(1);
    // One of 2 steps: 10 + 20 × 0.5 = 20.
    EXPECT_EQ(e->y, 20);
    EXPECT_EQ(rt::getField(t, "_start").asFloat(), 10);
    EXPECT_EQ(rt::getField(t, "_range").asFloat(), 20);
    EXPECT_EQ(rt::getField(t, "_property").asString(), "y");

    // Renamed by name mid-run: the next write goes to the new name.
    rt::setField(t, "_property", "x");
    // Only the name changed: the second and last step writes start + range = 30 to x, and y keeps
    // 20.
    steps(1);
    EXPECT_EQ(e->x, 30);
    EXPECT_EQ(e->y, 20);
}

}  // namespace
