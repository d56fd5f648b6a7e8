/*
 * Checks Entity and Graphic against a bare Scene with no engine running. inScene adds an entity
 * and flushes the scene's pending lists, so the entity is filed in the type, name and layer maps
 * at once. The tests read those maps by name through the support helpers, with each map keyed by
 * the key's text. Spy is a Graphic that records every layer it is handed and the target, position
 * and camera of its last render.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Graphic;
using com::brimlet::Mask;
using com::brimlet::Scene;

namespace entitytest {

// Records where it was asked to draw, and into what.
class Spy : public Graphic {
    BRIM_CLASS(Spy, Graphic)
public:
    int draws = 0;
    double px = 0, py = 0, cx = 0, cy = 0;
    nme::display::BitmapData* target = nullptr;
    std::vector<int> layers;
    // Records before delegating, so the call made during base construction is logged too.
    int set_layer(int value) override {
        layers.push_back(value);
        return Graphic::set_layer(value);
    }
    void render(const rt::Ref<nme::display::BitmapData>& t, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override {
        ++draws;
        // Keeps only a raw pointer, for comparison; the target's lifetime stays with the caller.
        target = t.get();
        px = point->x, py = point->y, cx = camera->x, cy = camera->y;
    }
};
BRIM_REFLECT(Spy, "enginetest.Spy") {}

class Bar : public Entity {
    // Declares its own reflected name, which toString reports instead of Entity's.
    BRIM_CLASS(Bar, Entity)
};
BRIM_REFLECT(Bar, "enginetest.Bar") {}

}  // namespace entitytest

namespace {

using entitytest::Spy;

class EntityTest : public testing::Test {
protected:
    void SetUp() override { enginetest::resetBrim(); }
    rt::Ref<Scene> scene = rt::make<Scene>();
    rt::Ref<Entity> inScene(double x = 0, double y = 0) {
        auto e = rt::make<Entity>(x, y);
        scene->add(e);
        // Flushes the add; without this the entity would stay queued and appear in none of the
        // scene's maps.
        scene->updateLists();
        return e;
    }
};

TEST_F(EntityTest, FreshEntity) {
    auto g = rt::make<Spy>();
    auto e = rt::make<Entity>(1.5, 2.0, g);
    // The default layer is 10, and it is passed on to the graphic given at construction.
    EXPECT_EQ(e->get_layer(), 10);
    EXPECT_EQ(g->layers.back(), 10);  // the entity's layer reaches the graphic
    EXPECT_TRUE(e->collidable && e->visible && e->active);
    EXPECT_EQ(e->HITBOX->parent, e.get());
    // Entities share Brim's scratch points rather than holding their own.
    EXPECT_EQ(rt::getField(e, "_point").as<nme::geom::Point>(), Brim::point);
    EXPECT_EQ(rt::getField(e, "_camera").as<nme::geom::Point>(), Brim::point2);
    EXPECT_EQ(e->toString(), "com.brimlet.Entity");
    EXPECT_EQ(rt::make<entitytest::Bar>()->toString(), "enginetest.Bar");
    // Reflective creation with one argument sets x alone.
    auto byName = rt::createInstance(Entity::staticClass(), {3.0});
    EXPECT_EQ(rt::getProperty(byName, "x"), rt::Dynamic(3.0));
}

TEST_F(EntityTest, TypeAndNameSettersRefileAtOnce) {
    auto a = inScene(), b = inScene();
    using enginetest::entryOf;
    // Setting the type through a property refiles the entity just as the setter does.
    rt::setProperty(a, "type", "enemy");
    EXPECT_EQ(entryOf(scene, "_typeFirst", "enemy").asObject(), a);
    b->set_type("enemy");
    EXPECT_EQ(entryOf(scene, "_typeFirst", "enemy").asObject(), b);  // front of the list
    EXPECT_EQ(entryOf(scene, "_typeCount", "enemy"), rt::Dynamic(2));
    // Moving a to ally lowers enemy's count to 1 and makes a the first ally.
    a->set_type("ally");
    EXPECT_EQ(entryOf(scene, "_typeCount", "enemy"), rt::Dynamic(1));
    EXPECT_EQ(entryOf(scene, "_typeFirst", "ally").asObject(), a);
    // An empty type takes a out of ally, leaving ally's count at 0.
    a->set_type("");
    EXPECT_EQ(entryOf(scene, "_typeCount", "ally").asInt(), 0);

    a->set_name("boss");
    EXPECT_EQ(entryOf(scene, "_entityNames", "boss").asObject(), a);
    a->set_name("");
    EXPECT_FALSE(enginetest::mapOf(scene, "_entityNames")->has("boss"));
    EXPECT_FALSE(enginetest::mapOf(scene, "_entityNames")->has(""));  // the empty name is never registered

    // Same value: the scene hears nothing (the map entry another entity took stays).
    b->set_name("x");
    a->set_name("x");
    ASSERT_EQ(entryOf(scene, "_entityNames", "x").asObject(), a);
    b->set_name("x");
    EXPECT_EQ(entryOf(scene, "_entityNames", "x").asObject(), a);
}

TEST_F(EntityTest, LayerSetterMovesToTheFrontOfTheNewLayer) {
    auto g = rt::make<Spy>();
    auto a = inScene(), b = inScene();
    b->set_graphic(g);
    scene->render();
    // Each move puts the entity at the front of its new layer, so moving b and then a leaves a
    // first and b last.
    b->set_layer(3);
    a->set_layer(3);
    EXPECT_EQ(enginetest::entryOf(scene, "_renderFirst", 3).asObject(), a);
    EXPECT_EQ(enginetest::entryOf(scene, "_renderLast", 3).asObject(), b);
    // Layer 10 is emptied and drops out of _layerList, which now holds only 3.
    EXPECT_EQ(enginetest::entryOf(scene, "_layerCount", 10).asInt(), 0);
    EXPECT_EQ(g->layer, 3);
    EXPECT_EQ(enginetest::itemsOf(scene, "_layerList"), (rt::Args{3}));

    auto loose = rt::make<Entity>();
    auto lg = rt::make<Spy>();
    loose->set_graphic(lg);
    rt::setProperty(loose, "layer", 7);  // no scene: the graphic still follows
    EXPECT_EQ(lg->layer, 7);
    EXPECT_EQ(loose->get_layer(), 7);
    std::size_t calls = lg->layers.size();
    loose->set_layer(7);
    EXPECT_EQ(lg->layers.size(), calls);  // unchanged: nothing happens
}

TEST_F(EntityTest, GraphicAndMaskSetters) {
    auto g = rt::make<Spy>();
    auto e = rt::make<Entity>(0.0, 0.0, g);
    // A null graphic is accepted, and rendering then draws nothing.
    e->set_graphic(nullptr);
    EXPECT_EQ(e->get_graphic(), nullptr);
    e->render();
    EXPECT_EQ(g->draws, 0);

    auto m1 = rt::make<Mask>(), m2 = rt::make<Mask>();
    e->set_mask(m1);
    EXPECT_EQ(m1->parent, e.get());
    // Replacing a mask detaches the old one.
    e->set_mask(m2);
    EXPECT_EQ(m1->parent, nullptr);
    EXPECT_EQ(m2->parent, e.get());
    // Null through the property detaches the mask too; a detached mask's parent reads as null.
    rt::setProperty(e, "mask", rt::Dynamic());
    EXPECT_EQ(m2->parent, nullptr);
    EXPECT_EQ(rt::getProperty(m1, "parent"), rt::Dynamic());
}

TEST_F(EntityTest, HitboxHelpersAndBounds) {
    auto e = rt::make<Entity>(100.0, 50.0);
    // Worked example: centring a 5 x 7 box gives origin (2, 3) by truncation. Then left = 100 - 2
    // = 98, right = 98 + 5 = 103, bottom = 50 - 3 + 7 = 54 and centerX = 98 + 2.5 = 100.5.
    e->setHitbox(5, 7);
    e->centerOrigin();
    EXPECT_EQ(e->originX, 2);
    EXPECT_EQ(e->originY, 3);
    EXPECT_EQ(e->get_left(), 98);
    EXPECT_EQ(e->get_right(), 103);
    EXPECT_EQ(e->get_bottom(), 54);
    EXPECT_EQ(rt::getProperty(e, "centerX"), rt::Dynamic(100.5));
    auto g = rt::make<Spy>();
    e->set_graphic(g);
    // Here the graphic lands at (2.5, 3.5), half the box's width and height.
    e->centerGraphicInRect();
    EXPECT_EQ(g->x, 2.5);
    EXPECT_EQ(g->y, 3.5);
    // setOrigin with no arguments puts the origin back at 0.
    rt::callMethod(e, "setOrigin", {});
    EXPECT_EQ(e->originX, 0);
}

TEST_F(EntityTest, RenderPassesPositionAndCamera) {
    auto g = rt::make<Spy>();
    auto e = inScene(30, 40);
    e->set_graphic(g);
    scene->camera->x = 5;
    scene->camera->y = 6;
    // Set to show that the global camera is not used while the entity has a scene.
    Brim::camera->x = 99;
    e->render();
    EXPECT_EQ(g->px, 30);
    EXPECT_EQ(g->py, 40);
    EXPECT_EQ(g->cx, 5);
    EXPECT_EQ(g->cy, 6);

    g->relative = false;  // drawn at its own position whatever the entity's
    e->render();
    EXPECT_EQ(g->px, 0);
    EXPECT_EQ(g->py, 0);

    auto loose = rt::make<Entity>(1.0, 1.0, g);  // no scene: the global camera
    loose->render();
    EXPECT_EQ(g->cx, 99);

    // An invisible graphic is skipped.
    g->visible = false;
    int before = g->draws;
    loose->render();
    EXPECT_EQ(g->draws, before);

    auto target = rt::make<nme::display::BitmapData>(2, 2);
    g->visible = true;
    // renderTarget replaces the default target.
    loose->renderTarget = target;
    loose->render();
    EXPECT_EQ(g->target, target.get());
}

TEST_F(EntityTest, OnCameraCountsTouchingEdgesAndNeedsNoScene) {
    Brim::width = 100;
    Brim::height = 50;
    struct Case {
        const char* name;
        double x, y;
        bool inScene;
        bool onCamera;
    };
    // The camera is at (200, 100) in the scene and at (0, 0) for the engine; the box is 10 x 10.
    const Case cases[] = {
        {"inside the scene's view", 250, 120, true, true},
        {"touching its right edge", 300, 120, true, true},
        {"just past its right edge", 300.5, 120, true, false},
        {"touching its top edge from above", 250, 90, true, true},
        {"at the origin, off the scene's view", 0, 0, true, false},
        {"no scene: the engine's camera", 0, 0, false, true},
        {"no scene: far away", 250, 120, false, false},
    };
    // The view spans x 200 to 300 and y 100 to 150. A box whose edge lies exactly on a view edge
    // counts, as x 300 and y 90 show, while x 300.5 does not.
    scene->camera->x = 200;
    scene->camera->y = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = c.inScene ? inScene(c.x, c.y) : rt::make<Entity>(c.x, c.y);
        e->setHitbox(10, 10);
        // The getter, the property and the reflective call must agree.
        EXPECT_EQ(e->get_onCamera(), c.onCamera);
        EXPECT_EQ(rt::getProperty(e, "onCamera"), rt::Dynamic(c.onCamera));
        EXPECT_EQ(rt::callMethod(e, "get_onCamera"), rt::Dynamic(c.onCamera));
    }
}

TEST_F(EntityTest, GraphicDefaults) {
    auto g = rt::make<Graphic>();
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->scrollX, 1);
    EXPECT_EQ(g->scrollY, 1);
    EXPECT_EQ(g->layer, 10);
    // A bare Graphic starts inactive.
    EXPECT_TRUE(g->relative && g->visible && !g->active);
    EXPECT_EQ(g->set_layer(10), 10);
    // The most-derived set_layer runs from the base construction.
    auto spy = rt::make<Spy>();
    EXPECT_EQ(spy->layers, (std::vector<int>{10}));
    EXPECT_TRUE(rt::getProperty(g, "render").isFunction());
}

}  // namespace
