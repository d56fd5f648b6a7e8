/*
 * Tests MultiVarTween through the fixture tweener: tweening reads each named member's start,
 * stores ranges, and on each step writes interpolated values straight to fields. A reflected test
 * class tells apart a plain field, a property whose storage is a same-named field, and a property
 * with hidden storage. The tests cover start and range lists, writes that skip setters, absent
 * members and null objects, errors part way through reading, a second tween replacing the first,
 * and swapping the object by reflection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OwnedTweenTest.h"
#include "rt/Reflect.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "rt/DynamicObject.h"

namespace multivartweentest {

// A property without storage of its own (its setter counts calls), a property kept in a
// same-named field, and a plain field.
class Dial : public rt::Object {
    BRIM_CLASS(Dial, rt::Object)
public:
    double plain = 0;
    int setterCalls = 0;
    // level keeps its value in private _level, which is not registered, so a field write cannot
    // reach it.
    double get_level() const { return _level; }
    double set_level(double v) {
        ++setterCalls;
        _level = v;
        return v;
    }
    double get_gain() const { return gain; }
    double set_gain(double v) {
        ++setterCalls;
        gain = v;
        return v;
    }
    double gain = 0;

private:
    double _level = 0;
};
// plain is a field, level a property without storage, and gain a property backed by the field
// gain.
BRIM_REFLECT(Dial, "multivartweentest.Dial") {
    r.field("plain", &Dial::plain)
        .property("level", &Dial::get_level, &Dial::set_level)
        .property("gain", &Dial::get_gain, &Dial::set_gain, &Dial::gain);
}

}  // namespace multivartweentest

namespace {

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Tweener;
using com::brimlet::TweenType;
using com::brimlet::tweens::misc::MultiVarTween;
using multivartweentest::Dial;

// Names keep their insertion order, which the checks on _vars rely on.
rt::Ref<rt::DynamicObject> values(std::initializer_list<std::pair<std::string, rt::Dynamic>> fields) {
    return rt::make<rt::DynamicObject>(fields);
}

std::vector<double> floats(const rt::Dynamic& array) {
    std::vector<double> out;
    for (const rt::Dynamic& v : array.as<rt::Array>()->values()) out.push_back(v.asFloat());
    return out;
}

class MultiVarTweenTest : public tweentest::OwnedTweenTest {};

TEST_F(MultiVarTweenTest, ReadsStartsAndRangesThenWritesEveryField) {
    auto e = rt::make<Entity>(4.0, 6.0);
    auto t = rt::make<MultiVarTween>();
    owner->addTween(t);
    // Enough names that some are kept apart from the first few.
    t->tween(e, values({{"x", 10}, {"y", 20}, {"width", 8}, {"originX", 2}}), 2);
    // Starts are read from the entity: x 4, y 6, width 0, originX 0; ranges are target minus
    // start: 6, 14, 8, 2.
    EXPECT_EQ(rt::getField(t, "_vars").toString(), "[x,y,width,originX]");
    EXPECT_EQ(floats(rt::getField(t, "_start")), (std::vector<double>{4, 6, 0, 0}));
    EXPECT_EQ(floats(rt::getField(t, "_range")), (std::vector<double>{6, 14, 8, 2}));
    steps(1);
    // After one of two steps each value is halfway: 4 + 3, 6 + 7, 0 + 4, 0 + 1.
    EXPECT_EQ(e->x, 7);
    EXPECT_EQ(e->y, 13);
    EXPECT_EQ(e->width, 4);
    EXPECT_EQ(e->originX, 1);
    steps(1);
    EXPECT_EQ(e->x, 10);
    EXPECT_EQ(e->y, 20);
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->originX, 2);
}

TEST_F(MultiVarTweenTest, FieldWritesRunNoSetter) {
    // The entity's layer lives in `_layer`: a field write to "layer" changes nothing.
    auto e = rt::make<Entity>();
    e->set_layer(3);
    auto t = rt::make<MultiVarTween>();
    owner->addTween(t);
    t->tween(e, values({{"x", 50}, {"layer", 9}}), 1);
    steps(1);
    EXPECT_EQ(e->x, 50);
    // The layer is unchanged at 3 because set_layer was never called.
    EXPECT_EQ(e->get_layer(), 3);

    // A property with same-named storage takes the value without its setter; one without storage
    // is left alone.
    auto d = rt::make<Dial>();
    auto u = rt::make<MultiVarTween>();
    owner->addTween(u);
    u->tween(d, values({{"plain", 1}, {"gain", 2}, {"level", 3}}), 1);
    steps(1);
    EXPECT_EQ(d->plain, 1);
    EXPECT_EQ(d->gain, 2);
    EXPECT_EQ(d->get_level(), 0);
    // gain is written through its field; level stays 0; no setter runs.
    EXPECT_EQ(d->setterCalls, 0);
}

TEST_F(MultiVarTweenTest, AbsentMembersReadAsZeroAndTakeNoWrites) {
    auto e = rt::make<Entity>();
    auto t = rt::make<MultiVarTween>();
    owner->addTween(t);
    t->tween(e, values({{"nothing", 5}, {"x", 2}}), 1);
    // The absent name and x both start at 0 on a fresh entity.
    EXPECT_EQ(floats(rt::getField(t, "_start")), (std::vector<double>{0, 0}));
    EXPECT_NO_THROW(steps(1));
    // No member is created for the absent name.
    EXPECT_TRUE(rt::getProperty(e, "nothing").isNull());
    EXPECT_EQ(e->x, 2);

    // No object: every start is 0 and nothing is written.
    auto u = rt::make<MultiVarTween>();
    owner->addTween(u);
    u->tween(rt::Dynamic(), values({{"x", 5}}), 1);
    EXPECT_NO_THROW(steps(1));
    // With no object the tween still runs its step and finishes.
    EXPECT_FALSE(u->active);
}

TEST_F(MultiVarTweenTest, ErrorsKeepWhatWasReadAndDoNotStart) {
    auto t = rt::make<MultiVarTween>();
    // An integer, null and a non-container object are all refused with the same message.
    for (const rt::Dynamic& notAnObject : {rt::Dynamic(5), rt::Dynamic(), rt::Dynamic(TweenType::OneShot())}) {
        try {
            t->tween(rt::make<Entity>(), notAnObject, 2);
            ADD_FAILURE() << "no error for " << notAnObject.toString();
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), "Unsupported MultiVar properties container - use Object containing key/value pairs.");
        }
    }

    // "update" reads as a bound method, which is no number.
    auto e = rt::make<Entity>(1.0, 2.0);
    try {
        t->tween(e, values({{"x", 10}, {"update", 1}, {"y", 5}}), 2);
        ADD_FAILURE() << "no error";
    } catch (const rt::Error& err) {
        EXPECT_EQ(err.text(), "The property \"update\" is not numeric.");
    }
    // x was read before "update" failed, so it stays in the list; the tween does not start but
    // keeps the object.
    EXPECT_EQ(rt::getField(t, "_vars").toString(), "[x]");
    EXPECT_FALSE(t->active);
    EXPECT_EQ(rt::getField(t, "_object"), rt::Dynamic(e));
}

TEST_F(MultiVarTweenTest, ASecondTweenReplacesTheListsAndRestarts) {
    auto e = rt::make<Entity>();
    auto t = rt::make<MultiVarTween>(nullptr, TweenType::Persist());
    owner->addTween(t);
    t->tween(e, values({{"x", 10}, {"y", 10}, {"height", 8}}), 4);
    steps(2);
    // Halfway through 4 steps, x is at 5 of 10.
    EXPECT_EQ(e->x, 5);
    t->tween(e, values({{"width", 20}}), 2);
    EXPECT_EQ(rt::getField(t, "_vars").toString(), "[width]");
    EXPECT_EQ(rt::getField(t, "_time").asFloat(), 0);
    steps(2);
    EXPECT_EQ(e->width, 20);
    EXPECT_EQ(e->x, 5) << "no longer tweened";
    // The second call drops x and height from the lists and restarts time, so they stay at their
    // halfway values, 5 and 4.
    EXPECT_EQ(e->height, 4) << "no longer tweened";
}

TEST_F(MultiVarTweenTest, FollowsTheObjectWhenItIsReplacedByName) {
    auto e = rt::make<Entity>();
    auto t = rt::make<MultiVarTween>();
    owner->addTween(t);
    t->tween(e, values({{"x", 10}}), 4);
    steps(1);
    EXPECT_EQ(e->x, 2.5);

    // Another class of object under the same tween: the name is looked up on it, not reused.
    auto d = rt::make<rt::DynamicObject>();
    rt::setField(t, "_object", d);
    steps(1);
    // The start stays 0 and the range 10, so at step 2 of 4 the dynamic object's x becomes 5, and
    // e keeps 2.5.
    EXPECT_EQ(d->get("x").asFloat(), 5);
    EXPECT_EQ(e->x, 2.5);
    auto dial = rt::make<Dial>();
    rt::setField(t, "_object", dial);
    // Dial has no x, so the step writes nothing and does not throw.
    EXPECT_NO_THROW(steps(1));
}

}  // namespace
