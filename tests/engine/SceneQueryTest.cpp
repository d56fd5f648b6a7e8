#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"

using com::brimlet::Entity;
using com::brimlet::Mask;
using com::brimlet::Scene;

namespace scenequerytest {

int built = 0;

class Bar : public Entity {
    BRIM_CLASS(Bar, Entity)
public:
    int speed = 0;
    void construct() {
        ++built;
        Entity::construct();
    }
};
BRIM_REFLECT(Bar, "scenequerytest.Bar") { r.constructor<>(); }

class Spark : public Bar {
    BRIM_CLASS(Spark, Bar)
};
BRIM_REFLECT(Spark, "scenequerytest.Spark") { r.constructor<>(); }

// Answers false for every point and keeps where it was asked, so a walk's samples can be read.
class Sampler : public Mask {
    BRIM_CLASS(Sampler, Mask)
public:
    std::vector<std::pair<double, double>> points;
    double hitFromX = 1e9;  // points at or beyond this x hit
    void construct() {
        Mask::construct();
        addCheck("com.brimlet.Mask", &Sampler::collideMask);
    }
    bool collideMask(const rt::Ref<Mask>& other) override {
        points.emplace_back(other->parent->x, other->parent->y);
        return other->parent->x >= hitFromX;
    }
};
BRIM_REFLECT(Sampler, "scenequerytest.Sampler") {}

}  // namespace scenequerytest

namespace {

using scenequerytest::Bar;
using scenequerytest::Sampler;
using scenequerytest::Spark;

std::vector<Entity*> entities(const rt::Ref<rt::Array>& a) {
    std::vector<Entity*> out;
    for (const rt::Dynamic& v : a->values()) out.push_back(v.as<Entity>().get());
    return out;
}

class SceneQueryTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        scenequerytest::built = 0;
    }
    rt::Ref<Scene> scene = rt::make<Scene>();

    rt::Ref<Entity> add(double x, double y, int w, int h, const std::string& type = "", int layer = 10) {
        auto e = rt::make<Entity>(x, y);
        e->setHitbox(w, h);
        e->set_type(type);
        e->set_layer(layer);
        scene->add(e);
        scene->updateLists();
        return e;
    }
    std::vector<Entity*> layer(int l) {
        auto a = rt::make<rt::Array>();
        scene->getLayer(l, a);
        return entities(a);
    }
    rt::Ref<Entity> recycled(const rt::Ref<Entity>& e) {
        scene->recycle(e);
        scene->updateLists();
        return e;
    }
};

// ---- Creation and pools ------------------------------------------------------------------------------

TEST_F(SceneQueryTest, CreateReusesTheRecycledEntityAsItWasLeft) {
    auto a = scene->create<Bar>();
    ASSERT_TRUE(a);
    EXPECT_EQ(scenequerytest::built, 1);
    EXPECT_EQ(a->get_scene(), nullptr);  // queued only
    scene->updateLists();
    EXPECT_EQ(a->get_scene(), scene.get());
    a->speed = 7;
    a->x = 42;
    recycled(a);
    EXPECT_EQ(a->get_scene(), nullptr);

    auto again = scene->create(Bar::staticClass());
    EXPECT_EQ(again, a);
    EXPECT_EQ(scenequerytest::built, 1);  // no constructor ran
    EXPECT_EQ(a->speed, 7);
    EXPECT_EQ(a->x, 42);
    ASSERT_TRUE(enginetest::mapOf(scene, "_recycled")->has("scenequerytest.Bar"));  // the key stays
    EXPECT_TRUE(enginetest::entryOf(scene, "_recycled", "scenequerytest.Bar").isNull());  // the pool is empty
    scene->updateLists();
    EXPECT_EQ(scene->create(Bar::staticClass()).get() == a.get(), false);
    EXPECT_EQ(scenequerytest::built, 2);
}

TEST_F(SceneQueryTest, PoolsAreLastInFirstOutAndPerClass) {
    auto a = scene->create(Bar::staticClass()), b = scene->create(Bar::staticClass());
    auto s = scene->create(Spark::staticClass());
    scene->updateLists();
    scene->recycle(a);
    scene->recycle(b);
    scene->recycle(s);
    scene->updateLists();
    EXPECT_EQ(scene->create(Bar::staticClass(), false), b);
    EXPECT_EQ(scene->create(Bar::staticClass(), false), a);
    EXPECT_EQ(scene->create(Spark::staticClass(), false), s);
    EXPECT_TRUE(enginetest::itemsOf(scene, "_add").empty());  // taken without being queued
    auto byName = rt::callMethod(scene, "create", {"scenequerytest.Spark"}).as<Spark>();
    EXPECT_TRUE(byName);
    EXPECT_EQ(rt::callMethod(scene, "create", {"no.such.Class"}), rt::Dynamic());
}

TEST_F(SceneQueryTest, AnEntityRecycledTwiceInOneStepComesBackOnce) {
    auto a = scene->create(Bar::staticClass());
    scene->updateLists();
    scene->recycle(a);
    scene->recycle(a);
    scene->updateLists();
    EXPECT_EQ(scene->create(Bar::staticClass(), false), a);
    auto fresh = scene->create(Bar::staticClass(), false);
    EXPECT_NE(fresh, a);  // the pool was empty, not a loop back to a

    // Taken out and pooled again: it goes back in.
    scene->add(a);
    scene->updateLists();
    recycled(a);
    EXPECT_EQ(scene->create(Bar::staticClass(), false), a);

    // A pool entry queued again after its entity was pooled does not relink it.
    scene->add(a);
    scene->updateLists();
    recycled(a);
    scene->recycle(a);
    scene->updateLists();
    scene->clearRecycled("scenequerytest.Bar");  // ends
    EXPECT_EQ(rt::getField(a, "_recycleNext").as<Entity>(), nullptr);
    EXPECT_NE(scene->create(Bar::staticClass(), false), a);
}

TEST_F(SceneQueryTest, ClearRecycledAllSkipsEmptiedPools) {
    auto a = scene->create(Bar::staticClass()), b = scene->create(Bar::staticClass());
    auto s = scene->create(Spark::staticClass());
    scene->updateLists();
    recycled(a);
    recycled(b);
    recycled(s);
    scene->create(Spark::staticClass(), false);  // empties that pool
    scene->clearRecycledAll();
    ASSERT_TRUE(enginetest::mapOf(scene, "_recycled")->has("scenequerytest.Bar"));
    EXPECT_TRUE(enginetest::entryOf(scene, "_recycled", "scenequerytest.Bar").isNull());
    EXPECT_EQ(rt::getField(b, "_recycleNext").as<Entity>(), nullptr);
    EXPECT_NE(scene->create(Bar::staticClass(), false), a);
    EXPECT_NE(scene->create(Bar::staticClass(), false), b);
}

// ---- Layer order -------------------------------------------------------------------------------------

TEST_F(SceneQueryTest, LayerOrderOperationsRelinkOneLayer) {
    // Render order, back to front, after adding A, B, C: A, B, C (C in front).
    auto a = add(0, 0, 1, 1), b = add(0, 0, 1, 1), c = add(0, 0, 1, 1);
    using V = std::vector<Entity*>;
    EXPECT_EQ(layer(10), (V{a.get(), b.get(), c.get()}));
    EXPECT_TRUE(scene->isAtFront(c));
    EXPECT_TRUE(scene->isAtBack(a));
    EXPECT_FALSE(scene->bringToFront(c));  // already there
    EXPECT_FALSE(scene->sendToBack(a));
    EXPECT_FALSE(scene->bringForward(c));
    EXPECT_FALSE(scene->sendBackward(a));
    EXPECT_EQ(layer(10), (V{a.get(), b.get(), c.get()}));

    EXPECT_TRUE(scene->bringToFront(a));
    EXPECT_EQ(layer(10), (V{b.get(), c.get(), a.get()}));
    EXPECT_TRUE(scene->sendToBack(a));
    EXPECT_EQ(layer(10), (V{a.get(), b.get(), c.get()}));
    EXPECT_TRUE(scene->bringForward(b));
    EXPECT_EQ(layer(10), (V{a.get(), c.get(), b.get()}));
    EXPECT_TRUE(scene->sendBackward(c));
    EXPECT_EQ(layer(10), (V{c.get(), a.get(), b.get()}));
    EXPECT_EQ(scene->layerFirst(10), b);
    EXPECT_EQ(scene->layerLast(10), c);

    auto other = rt::make<Scene>();
    EXPECT_FALSE(other->bringToFront(a));
    auto loose = rt::make<Entity>();
    EXPECT_TRUE(scene->isAtFront(loose) && scene->isAtBack(loose));

    // Two in a layer: the second brought forward becomes first, the former first the last.
    auto p = add(0, 0, 1, 1, "", 3), q = add(0, 0, 1, 1, "", 3);
    EXPECT_TRUE(scene->sendBackward(q));
    EXPECT_TRUE(scene->bringForward(p) == false);
    EXPECT_TRUE(scene->bringForward(q));
    EXPECT_EQ(scene->layerFirst(3), q);
    EXPECT_EQ(scene->layerLast(3), p);
    EXPECT_EQ(enginetest::entryOf(scene, "_layerCount", 3), rt::Dynamic(2));
}

// ---- Lookups -----------------------------------------------------------------------------------------

TEST_F(SceneQueryTest, LookupsAndCounts) {
    EXPECT_EQ(scene->typeFirst("t"), nullptr);
    EXPECT_EQ(scene->get_layerNearest(), 0);
    EXPECT_EQ(scene->get_nearest(), nullptr);
    auto a = add(0, 0, 1, 1, "t", 5);
    auto b = add(0, 0, 1, 1, "u", -1);
    auto bar = scene->create(Bar::staticClass());
    auto spark = scene->create(Spark::staticClass());
    scene->updateLists();
    bar->set_name("bar");

    auto all = rt::make<rt::Array>();
    all->push(1);  // appended after what is there
    scene->getAll(all);
    ASSERT_EQ(all->size(), 5u);
    EXPECT_EQ(all->get(1).as<Entity>(), spark);  // newest first
    auto bars = rt::make<rt::Array>();
    scene->getClass(Bar::staticClass(), bars);
    EXPECT_EQ(entities(bars), (std::vector<Entity*>{spark.get(), bar.get()}));
    EXPECT_EQ(scene->classFirst(Bar::staticClass()), spark);
    EXPECT_EQ(scene->classFirst(Spark::staticClass()), spark);
    EXPECT_EQ(scene->getInstance("bar"), bar);
    EXPECT_EQ(scene->getInstance("nobody"), nullptr);

    EXPECT_EQ(scene->layerCount(5), 1);
    EXPECT_EQ(scene->layerCount(-1), 0);  // negative layers are not counted
    EXPECT_EQ(scene->layerCount(1000), 0);
    EXPECT_EQ(scene->classCount("scenequerytest.Bar"), 1);
    EXPECT_EQ(scene->classCount("nothing"), 0);
    EXPECT_EQ(scene->get_count(), 4);
    EXPECT_EQ(scene->get_layers(), 3);
    EXPECT_EQ(scene->get_uniqueTypes(), 2);
    scene->render();  // sorts the layers
    EXPECT_EQ(scene->get_layerNearest(), -1);
    EXPECT_EQ(scene->get_layerFarthest(), 10);
    EXPECT_EQ(scene->get_nearest(), b);
    EXPECT_EQ(scene->get_farthest(), bar);
    EXPECT_EQ(rt::getProperty(scene, "count"), rt::Dynamic(4));

    scene->remove(a);
    scene->updateLists();
    EXPECT_EQ(scene->typeCount("t"), 0);
    EXPECT_EQ(scene->typeFirst("t"), nullptr);
    EXPECT_EQ(scene->get_uniqueTypes(), 2);  // the emptied type still counts
}

// ---- Collision queries -------------------------------------------------------------------------------

TEST_F(SceneQueryTest, PointAndRectQueries) {
    auto back = add(0, 0, 10, 10, "t", 5);
    auto front = add(0, 0, 10, 10, "t", 3);
    auto later = add(0, 0, 10, 10, "t", 3);
    EXPECT_EQ(scene->collidePoint("t", 5, 5), later);  // front-most layer; on equal layers the newer
    later->set_layer(4);
    EXPECT_EQ(scene->collidePoint("t", 5, 5), front);
    EXPECT_EQ(scene->collidePoint("t", 10, 5), nullptr);
    EXPECT_EQ(scene->collideRect("t", 10, 10, 5, 5), later);  // touching counts
    EXPECT_EQ(scene->collideRect("t", 10.5, 0, 5, 5), nullptr);
    auto into = rt::make<rt::Array>();
    scene->collidePointInto("t", 0, 0, into);
    EXPECT_EQ(entities(into), (std::vector<Entity*>{later.get(), front.get(), back.get()}));
    into = rt::make<rt::Array>();
    scene->collideRectInto("t", -5, -5, 5, 5, into);
    EXPECT_EQ(into->size(), 3u);

    auto circle = rt::make<rt::Array>();
    auto far = add(3, 4, 1, 1, "c");
    auto near = add(1, 1, 1, 1, "c");
    scene->collideCircleInto("c", 0, 0, 5, circle);  // (3, 4) lies exactly on the circle
    EXPECT_EQ(entities(circle), (std::vector<Entity*>{near.get()}));
    (void)far;
}

TEST_F(SceneQueryTest, CollideLineWalksInSteps) {
    auto wall = add(-1000, -1000, 100000, 2000, "w");
    auto sampler = rt::make<Sampler>();
    wall->set_mask(sampler);
    using Points = std::vector<std::pair<double, double>>;

    EXPECT_EQ(scene->collideLine("w", 0, 0, 10, 0), nullptr);
    Points xs;
    for (int x = 0; x < 10; ++x) xs.emplace_back(x, 0);
    EXPECT_EQ(sampler->points, xs);  // the end point is not tested at spacing 1

    sampler->points.clear();
    EXPECT_EQ(scene->collideLine("w", 0, 0, 10, 0, 4), nullptr);
    EXPECT_EQ(sampler->points, (Points{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));

    sampler->points.clear();
    scene->collideLine("w", 0, 0, 3, 9, 3);  // mostly vertical: x follows at a third of a step
    EXPECT_EQ(sampler->points, (Points{{0, 0}, {1, 3}, {2, 6}, {3, 9}}));

    // lastFree: a hit at the first sample leaves it one step before the start.
    auto lastFree = rt::make<nme::geom::Point>(-7, -7);
    sampler->hitFromX = 0;
    EXPECT_EQ(scene->collideLine("w", 5, 0, 10, 0, 1, lastFree), wall);
    EXPECT_EQ(lastFree->x, 4);
    EXPECT_EQ(lastFree->y, 0);
    // From a point to itself: lastFree is that point.
    EXPECT_EQ(scene->collideLine("w", 6, 2, 6, 2, 1, lastFree), wall);
    EXPECT_EQ(lastFree->x, 6);
    EXPECT_EQ(lastFree->y, 2);
    // A coarse walk is refined pixel by pixel from the sample before the hit.
    sampler->hitFromX = 7;
    EXPECT_EQ(scene->collideLine("w", 0, 0, 20, 0, 5, lastFree), wall);
    EXPECT_EQ(lastFree->x, 6);
    // No hit: lastFree is the end point.
    sampler->hitFromX = 1e9;
    EXPECT_EQ(scene->collideLine("w", 0, 0, 20, 0, 5, lastFree), nullptr);
    EXPECT_EQ(lastFree->x, 20);
}

TEST_F(SceneQueryTest, CollideLineMeasuresLongSegmentsWithoutOverflow) {
    // 65536² wraps to 0 in 32 bits, which would turn the walk into a one-point test.
    auto target = add(30000, -5, 10, 10, "w");
    EXPECT_EQ(scene->collideLine("w", 0, 0, 65536, 0, 2), target);
    EXPECT_EQ(scene->collideLine("w", 0, 0, 65536, 0, 4096), nullptr);  // the samples step over it
}

TEST_F(SceneQueryTest, NearestQueries) {
    auto self = add(0, 0, 10, 10, "t");
    EXPECT_EQ(scene->nearestToEntity("t", self), self);  // distance 0 to itself

    auto a = add(10, 0, 1, 1, "n");
    auto b = add(0, 10, 1, 1, "n");
    EXPECT_EQ(scene->nearestToPoint("n", 0, 0), b);  // equal distances: the newer
    EXPECT_EQ(scene->nearestToPoint("n", 9, 0), a);
    EXPECT_EQ(scene->nearestToPoint("n", 10.5, 0.5, true), a);
    EXPECT_EQ(scene->nearestToPoint("none", 0, 0), nullptr);
    EXPECT_EQ(scene->nearestToRect("n", 0, 5, 10, 1), b);
    auto bar = scene->create<Bar>();
    bar->x = 50;
    bar->set_type("n");
    scene->updateLists();
    EXPECT_EQ(scene->nearestToClass("n", self, Bar::staticClass()), bar);
    EXPECT_EQ(scene->nearestToClass("n", self, Bar::staticClass(), true), b);  // the class is not tested then
}

TEST_F(SceneQueryTest, SquaredDistances) {
    struct Case {
        double x1, y1, w1, h1, x2, y2, w2, h2, expected;
    } rects[] = {
        {0, 0, 10, 10, 5, 5, 10, 10, 0},    // overlap
        {0, 0, 10, 10, 10, 5, 10, 10, 0},   // touching along a vertical edge: gap 0
        {0, 0, 10, 10, 13, 0, 10, 10, 9},   // vertical overlap only
        {0, 0, 10, 10, 0, 14, 10, 10, 16},  // horizontal overlap only
        {0, 0, 10, 10, 13, 14, 1, 1, 25},   // corner to corner
        {20, 20, 5, 5, 0, 0, 10, 10, 200},  // the first box on the far side
    };
    for (const Case& c : rects)
        EXPECT_DOUBLE_EQ(Scene::squareRects(c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2), c.expected) << c.x2;
    struct PointCase {
        double px, py, expected;
    } points[] = {{10, 10, 0}, {5, 13, 9}, {-4, 5, 16}, {13, 14, 25}, {-3, -4, 25}};
    for (const PointCase& c : points)
        EXPECT_DOUBLE_EQ(Scene::squarePointRect(c.px, c.py, 0, 0, 10, 10), c.expected) << c.px << "," << c.py;
    EXPECT_DOUBLE_EQ(Scene::squarePoints(1, 2, 4, 6), 25);
}

}  // namespace
