// How long a tween keeps the object it moves: an object running its own tweens is freed when the
// last outside hold goes, whatever those tweens are doing, and so is one that keeps a tween which
// has left its list; a tween run elsewhere keeps its object.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "misc/OwnedTweenTest.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/tweens/misc/Alarm.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "com/brimlet/tweens/misc/VarTween.h"
#include "nme/geom/Point.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

namespace tweenedobjecttest {

// An entity that keeps a tween of its own in a field.
class Keeper : public com::brimlet::Entity {
    BRIM_CLASS(Keeper, com::brimlet::Entity)
public:
    rt::Ref<com::brimlet::Tween> kept;
};
BRIM_REFLECT(Keeper, "tweenedobjecttest.Keeper") {}

}  // namespace tweenedobjecttest

namespace {

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Scene;
using com::brimlet::Tween;
using com::brimlet::Tweener;
using com::brimlet::TweenType;
using com::brimlet::tweens::misc::MultiVarTween;
using com::brimlet::tweens::misc::VarTween;

rt::Ref<rt::DynamicObject> object(std::initializer_list<std::pair<std::string, rt::Dynamic>> fields) {
    return rt::make<rt::DynamicObject>(fields);
}

class TweenedObjectTest : public tweentest::OwnedTweenTest {};

TEST_F(TweenedObjectTest, AnEntityRunningItsOwnUnfinishedTweensIsFreedWithItsLastOutsideHold) {
    struct Case {
        const char* name;
        // Sets tweens going on `e` and runs a step or two; keeps no hold on `e`.
        std::function<void(const rt::Ref<Entity>& e)> start;
    } cases[] = {
        {"a one-shot Brim.tween halfway",
         [](const rt::Ref<Entity>& e) {
             Brim::tween(e, object({{"x", 100}}), 30);
             e->updateTweens();
         }},
        {"a Persist MultiVarTween at rest after its run",
         [](const rt::Ref<Entity>& e) {
             Brim::tween(e, object({{"x", 10}, {"y", 5}}), 2, object({{"type", TweenType::Persist()}}));
             e->updateTweens();
             e->updateTweens();
         }},
        {"a Looping VarTween set up before it joins",
         [](const rt::Ref<Entity>& e) {
             auto t = rt::make<VarTween>(nullptr, TweenType::Looping());
             t->tween(e, "x", 10, 2);
             e->addTween(t);
             for (int i = 0; i < 3; ++i) e->updateTweens();
         }},
        {"a Looping VarTween set up after it joins",
         [](const rt::Ref<Entity>& e) {
             auto t = rt::make<VarTween>(nullptr, TweenType::Looping());
             e->addTween(t);
             t->tween(e, "y", 10, 2);
             e->updateTweens();
         }},
        {"a tween whose object is made the entity by name",
         [](const rt::Ref<Entity>& e) {
             auto t = rt::make<MultiVarTween>();
             e->addTween(t);
             t->tween(rt::make<Entity>(), object({{"x", 10}}), 5);
             rt::setField(t, "_object", e);
             e->updateTweens();
         }},
        {"a looping alarm calling a method of the entity",
         [](const rt::Ref<Entity>& e) {
             Brim::alarm(2, rt::getProperty(e, "update").asFunction(), TweenType::Looping(), e);
             e->updateTweens();
         }},
        {"a tween whose complete listener is a method of the entity",
         [](const rt::Ref<Entity>& e) {
             Brim::tween(e, object({{"x", 10}}), 5, object({{"complete", rt::getProperty(e, "update")}}));
         }},
    };
    for (const auto& c : cases) {
        auto e = rt::make<Entity>();
        c.start(e);
        ASSERT_TRUE(e->get_hasTween()) << c.name;
        rt::WeakRef<Entity> weak(e);
        e = nullptr;
        EXPECT_TRUE(weak.expired()) << c.name;
    }
}

TEST_F(TweenedObjectTest, AnEntityTakenOutOfItsSceneIsFreedWhileItsTweenRuns) {
    auto scene = rt::make<Scene>();
    auto e = rt::make<Entity>();
    scene->add(e);
    scene->updateLists();
    Brim::tween(e, object({{"x", 100}}), 30);
    scene->update();
    EXPECT_GT(e->x, 0);
    scene->remove(e);
    scene->updateLists();
    rt::WeakRef<Entity> weak(e);
    e = nullptr;
    EXPECT_TRUE(weak.expired());
}

TEST_F(TweenedObjectTest, ATweenHeldOutsideOutlivesItsEntitySoundly) {
    auto e = rt::make<Entity>();
    auto t = Brim::tween(e, object({{"x", 100}}), 4);
    auto v = rt::make<VarTween>();
    e->addTween(v);
    v->tween(e, "y", 100, 4);
    rt::WeakRef<Entity> weak(e);
    e = nullptr;
    ASSERT_TRUE(weak.expired());

    // The entity took its list with it: the tweens are loose, their object reads as gone, and
    // running them writes nothing.
    for (const rt::Ref<Tween>& tween : {rt::Ref<Tween>(t), rt::Ref<Tween>(v)}) {
        EXPECT_TRUE(rt::getField(tween, "_parent").isNull());
        EXPECT_TRUE(rt::getField(tween, "_object").isNull());
        EXPECT_NO_THROW(tween->update());
        EXPECT_NO_THROW(tween->cancel());
    }
    // Loose, a tween holds what it is given again.
    auto f = rt::make<Entity>();
    t->tween(f, object({{"x", 8}}), 2);
    rt::WeakRef<Entity> weakF(f);
    f = nullptr;
    ASSERT_FALSE(weakF.expired());
    t->update();
    EXPECT_EQ(weakF.get()->x, 4);
}

TEST_F(TweenedObjectTest, ATweenThatLeftItsEntityDoesNotKeepIt) {
    // The entity keeps its tween, to cancel or restart it later.
    struct Case {
        const char* name;
        rt::Dynamic options;
        bool cancel;
    } cases[] = {
        {"a one-shot tween that has ended", rt::Dynamic(), false},
        {"a Persist tween cancelled halfway", object({{"type", TweenType::Persist()}}), true},
    };
    for (const auto& c : cases) {
        auto k = rt::make<tweenedobjecttest::Keeper>();
        k->kept = Brim::tween(k, object({{"x", 10}}), 2, c.options);
        k->updateTweens();
        if (c.cancel) k->kept->cancel();
        else k->updateTweens();
        ASSERT_FALSE(k->get_hasTween()) << c.name;
        rt::WeakRef<Entity> weak(k.get());
        k = nullptr;
        EXPECT_TRUE(weak.expired()) << c.name;
    }

    // Back in the entity's list, the tween runs again.
    auto e = rt::make<Entity>();
    auto t = Brim::tween(e, object({{"x", 100}}), 4, object({{"type", TweenType::Persist()}}));
    t->cancel();
    e->addTween(t, true);
    e->updateTweens();
    EXPECT_EQ(e->x, 25);
    t->cancel();

    // Run by another tweener while the entity lives, it holds the entity again.
    owner->addTween(t, true);
    rt::WeakRef<Entity> weak(e);
    e = nullptr;
    steps(1);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.get()->x, 25);
    owner->clearTweens();
    t = nullptr;
    EXPECT_TRUE(weak.expired());

    // Cancelled after its entity has gone, it reads no object and moves nothing.
    auto f = rt::make<Entity>();
    auto u = Brim::tween(f, object({{"x", 100}}), 4);
    u->cancel();
    f = nullptr;
    EXPECT_TRUE(rt::getField(u, "_object").isNull());
    owner->addTween(u, true);
    EXPECT_NO_THROW(steps(1));
}

TEST_F(TweenedObjectTest, ATweenRunElsewhereKeepsItsObjectUntilItLeaves) {
    struct Case {
        const char* name;
        rt::Ref<Tweener> tweener;  // null: the default, Brim.tweener
    } cases[] = {
        {"a scene by the option", rt::make<Scene>()},
        {"another entity by the option", rt::make<Entity>()},
        {"the global tweener", nullptr},
    };
    for (const auto& c : cases) {
        auto e = rt::make<Entity>();
        auto point = rt::make<nme::geom::Point>();
        rt::Ref<Tweener> runner = c.tweener ? c.tweener : Brim::tweener;
        // The entity is a tweener, so the global one runs it only when told to.
        Brim::tween(e, object({{"x", 90}}), 3, object({{"tweener", runner}}));
        Brim::tween(point, object({{"y", 30}}), 3, object({{"tweener", runner}}));
        rt::WeakRef<Entity> weakE(e);
        rt::WeakRef<nme::geom::Point> weakPoint(point);
        e = nullptr;
        point = nullptr;
        runner->updateTweens();
        ASSERT_FALSE(weakE.expired()) << c.name;
        ASSERT_FALSE(weakPoint.expired()) << c.name;
        EXPECT_EQ(weakE.get()->x, 30) << c.name;
        EXPECT_EQ(weakPoint.get()->y, 10) << c.name;
        runner->updateTweens();
        runner->updateTweens();
        EXPECT_TRUE(weakE.expired()) << c.name << ": the one-shot tweens have left";
        EXPECT_TRUE(weakPoint.expired()) << c.name;
    }
}

}  // namespace
