/*
 * Tests how the scene defers its bookkeeping: add, remove and recycle only queue requests, and
 * updateLists serves them by running the added and removed hooks and relinking entities into the
 * update, layer, type, class and name lists and tallies. Probe and Pen write every hook, update
 * and draw call into the shared journal, and step() and draw() return the lines from one update or
 * render so each test can compare them with an expected sequence. The private queues, links and
 * tallies are read by name through the rt reflection helpers. SetUp resets the engine and clears
 * the journal, so each test starts with an empty record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "rt/Array.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Tween.h"

using com::brimlet::Entity;
using com::brimlet::Graphic;
using com::brimlet::Scene;

namespace scenetest {

// Shared record of hook and draw calls, in call order. SetUp, step() and draw() clear it, so a
// snapshot holds only the lines written since the last clear.
std::vector<std::string> journal;

// Entity that records its added, removed and update calls under its tag. It can also queue another
// entity's removal from inside its removed hook, or run a callback while it is being drawn, which
// the tests use to act on the scene from inside its own passes.
class Probe : public Entity {
    BRIM_CLASS(Probe, Entity)
public:
    std::string tag;
    // The default layer of 10 is the layer the tests query through _renderFirst, layerLast and
    // layerCount.
    void construct(const std::string& t, int layer = 10) {
        tag = t;
        Entity::construct();
        set_layer(layer);
    }
    void added() override { journal.push_back("added " + tag); }
    rt::Ref<Entity> alsoRemove;
    void removed() override {
        journal.push_back("removed " + tag);
        // This queues a second removal while the scene is serving removals.
        // HooksThatQueueAreServedInTheSamePass shows that one updateLists call serves it.
        if (alsoRemove) get_scene()->remove(alsoRemove);
    }
    void update() override { journal.push_back("update " + tag); }
    std::function<void()> whileDrawn;
    void render() override {
        // The base render runs first, so the graphic's "draw" line is journaled before whileDrawn
        // acts on the scene.
        Entity::render();
        if (whileDrawn) whileDrawn();
    }
};

// Graphic that draws nothing and records its render, update and destroy calls under its tag. In
// the removal passes tested here, "destroy" follows the owner's "removed" line.
class Pen : public Graphic {
    BRIM_CLASS(Pen, Graphic)
public:
    std::string tag;
    void construct(const std::string& t) {
        tag = t;
        Graphic::construct();
    }
    void render(const rt::Ref<nme::display::BitmapData>&, const rt::Ref<nme::geom::Point>&,
                const rt::Ref<nme::geom::Point>&) override {
        journal.push_back("draw " + tag);
    }
    void update() override { journal.push_back("graphic " + tag); }
    void destroy() override { journal.push_back("destroy " + tag); }
};

// Asks for list maintenance from inside the scene's own walk, then lets go of itself.
class Hasty : public Entity {
    BRIM_CLASS(Hasty, Entity)
public:
    void update() override {
        rt::Ref<Scene> scene = get_scene();
        // The scene may hold the only reference to this entity. Incrementing afterwards shows the
        // object is still alive, because the removal waits until the walk is over.
        scene->remove(rt::Ref<Entity>(this));
        scene->updateLists();
        ++updates;
    }
    // Static, so it persists across tests; the test that reads it resets it first.
    static inline int updates = 0;
};

// The registered names are the class keys that appear in _classCount and _recycled.
BRIM_REFLECT(Probe, "enginetest.Probe") {}
BRIM_REFLECT(Hasty, "enginetest.Hasty") {}
BRIM_REFLECT(Pen, "enginetest.Pen") {}

}  // namespace scenetest

namespace {

using scenetest::journal;
using scenetest::Pen;
using scenetest::Probe;
using Lines = std::vector<std::string>;
using enginetest::entryOf;
using enginetest::itemsOf;
using enginetest::mapOf;

class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        journal.clear();
    }
    // Gives each probe a Pen with the same tag, so draw lines name the entity.
    rt::Ref<Probe> probe(const std::string& tag, int layer = 10) {
        auto p = rt::make<Probe>(tag, layer);
        p->set_graphic(rt::make<Pen>(tag));
        return p;
    }
    // The update list, newest first.
    std::vector<std::string> updateOrder() {
        std::vector<std::string> out;
        // Follows the private _updateNext link from get_first. The cast assumes every entity in
        // the list is a Probe, which holds in each test that calls this.
        for (Entity* e = scene->get_first().get(); e; e = rt::getField(e, "_updateNext").as<Entity>().get()) out.push_back(static_cast<Probe*>(e)->tag);
        return out;
    }
    // Clearing first makes the result exactly the lines written by one update.
    Lines step() {
        journal.clear();
        scene->update();
        return journal;
    }
    Lines draw() {
        journal.clear();
        scene->render();
        return journal;
    }
    // Every test gets a new scene when the fixture is built; the looping tests replace it on each
    // pass.
    rt::Ref<Scene> scene = rt::make<Scene>();
};

// Removing an entity whose addition is still queued cancels that addition: no hook runs and it
// never gets a scene.
TEST_F(SceneTest, AddThenRemoveBeforeMaintenanceNeverEnters) {
    auto a = probe("a");
    scene->add(a);
    scene->remove(a);
    scene->updateLists();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(a->get_scene(), nullptr);
    EXPECT_EQ(scene->get_count(), 0);
    EXPECT_TRUE(itemsOf(scene, "_add").empty());
}

// Removing and re-adding a member in one pass runs removed and then added, so it rejoins as the
// newest entity. autoClear drops its tween on the way out.
TEST_F(SceneTest, RemoveThenAddReentersInFront) {
    auto a = probe("a"), b = probe("b");
    scene->add(a);
    scene->add(b);
    scene->updateLists();
    a->autoClear = true;
    auto t = rt::make<com::brimlet::Tween>(5.0);
    a->addTween(t, true);
    journal.clear();

    scene->remove(a);
    scene->add(a);
    scene->updateLists();
    EXPECT_EQ(journal, (Lines{"removed a", "destroy a", "added a"}));
    EXPECT_FALSE(a->get_hasTween());
    EXPECT_EQ(updateOrder(), (Lines{"a", "b"}));
    // Rendering walks a layer from its last link back through _renderPrev, so the first entry,
    // here a, is drawn last and on top.
    EXPECT_EQ(entryOf(scene, "_renderFirst", 10).asObject(), a);
    EXPECT_EQ(draw(), (Lines{"draw b", "draw a"}));  // in front: drawn last
}

// A repeated add of a queued entity joins once. An add from a second scene while the entity
// belongs to this one is ignored by that scene.
TEST_F(SceneTest, AddingTwiceOrFromAnotherSceneAddsOnce) {
    auto a = probe("a");
    scene->add(a);
    scene->add(a);
    scene->updateLists();
    EXPECT_EQ(journal, (Lines{"added a"}));
    EXPECT_EQ(scene->get_count(), 1);

    auto other = rt::make<Scene>();
    other->add(a);
    other->updateLists();
    scene->add(a);
    scene->updateLists();
    EXPECT_EQ(a->get_scene(), scene.get());
    EXPECT_EQ(other->get_count(), 0);
    EXPECT_EQ(scene->get_count(), 1);

    other->remove(a);  // not its entity: skipped
    other->updateLists();
    EXPECT_EQ(a->get_scene(), scene.get());
}

// updateLists(false) serves the removal of a but keeps b's addition queued until the next call
// without the argument.
TEST_F(SceneTest, AdditionsWaitForAnUpdateWithAdditions) {
    auto a = probe("a"), b = probe("b");
    scene->add(a);
    scene->updateLists();
    scene->remove(a);
    scene->add(b);
    scene->updateLists(false);
    EXPECT_EQ(a->get_scene(), nullptr);
    EXPECT_EQ(b->get_scene(), nullptr);
    ASSERT_EQ(itemsOf(scene, "_add").size(), 1u);
    scene->updateLists();
    EXPECT_EQ(b->get_scene(), scene.get());
}

// b joined after a, so it leads the update list and is drawn after a, on top.
TEST_F(SceneTest, NewestUpdatesFirstAndDrawsOnTop) {
    auto a = probe("a"), b = probe("b");
    scene->add(a);
    scene->add(b);
    scene->updateLists();
    EXPECT_EQ(step(), (Lines{"update b", "update a"}));
    EXPECT_EQ(draw(), (Lines{"draw a", "draw b"}));
}

// An entity that moves itself or another in the drawing order while it is drawn: the frame
// draws the order it began with, the next frame the new one.
TEST_F(SceneTest, OrderChangedWhileDrawingShowsFromTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(Scene&, Probe& self, Probe& other)> act;
        Lines next;
        // The frame in progress keeps the order it began with, a to d, in every case but the last.
        Lines frame = {"draw a", "draw b", "draw c", "draw d"};
    };
    const std::vector<Case> cases = {
        {"to the front", [](Scene& s, Probe& self, Probe&) { s.bringToFront(rt::Ref<Entity>(&self)); },
         {"draw a", "draw c", "draw d", "draw b"}},
        {"to the back", [](Scene& s, Probe& self, Probe&) { s.sendToBack(rt::Ref<Entity>(&self)); },
         {"draw b", "draw a", "draw c", "draw d"}},
        {"forward", [](Scene& s, Probe& self, Probe&) { s.bringForward(rt::Ref<Entity>(&self)); },
         {"draw a", "draw c", "draw b", "draw d"}},
        {"backward", [](Scene& s, Probe& self, Probe&) { s.sendBackward(rt::Ref<Entity>(&self)); },
         {"draw b", "draw a", "draw c", "draw d"}},
        {"to a front layer", [](Scene&, Probe& self, Probe&) { self.set_layer(5); },
         {"draw a", "draw c", "draw d", "draw b"}},
        {"to a back layer", [](Scene&, Probe& self, Probe&) { self.set_layer(20); },
         {"draw b", "draw a", "draw c", "draw d"}},
        {"another to the back", [](Scene& s, Probe&, Probe& other) { s.sendToBack(rt::Ref<Entity>(&other)); },
         {"draw d", "draw a", "draw b", "draw c"}},
        {"another out of its layer", [](Scene&, Probe&, Probe& other) { other.set_layer(20); },
         {"draw d", "draw a", "draw b", "draw c"}},
        // A render() that draws the whole scene again, after the change, sees the new order; the
        // frame around it goes on in the old.
        {"then the scene drawn inside",
         [](Scene& s, Probe&, Probe& other) {
             s.sendToBack(rt::Ref<Entity>(&other));
             s.render();
         },
         {"draw d", "draw a", "draw b", "draw c"},
         {"draw a", "draw b", "draw d", "draw a", "draw b", "draw c", "draw c", "draw d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four layer-10 probes added a, b, c, d. Each case moves b (self) or d (other) while b is
        // drawn. For example, "forward" swaps b with its neighbour toward the front, so the next
        // frame is a, c, b, d.
        scene = rt::make<Scene>();
        auto a = probe("a"), b = probe("b"), cc = probe("c"), d = probe("d");
        for (auto& e : {a, b, cc, d}) scene->add(e);
        scene->updateLists();
        ASSERT_EQ(draw(), (Lines{"draw a", "draw b", "draw c", "draw d"}));
        // Runs the action once, in the first of the two frames; the second frame only shows the
        // result.
        b->whileDrawn = [&, once = true]() mutable {
            if (!once) return;
            once = false;
            c.act(*scene, *b, *d);
        };
        EXPECT_EQ(draw(), c.frame);
        EXPECT_EQ(draw(), c.next);
        // Cleared before the locals this callback captures go out of scope at the end of the
        // iteration.
        b->whileDrawn = nullptr;
    }
}

TEST_F(SceneTest, LayersDrawFromHighestToLowest) {
    // Higher layer numbers draw first, so -3 is in front. The far value checks that sorting
    // handles a large number without trouble.
    for (auto [tag, layer] : {std::pair{"mid", 5}, {"far", 2000000000}, {"back", 20}, {"front", -3}, {"base", 10}})
        scene->add(probe(tag, layer));
    scene->updateLists();
    EXPECT_EQ(draw(), (Lines{"draw far", "draw back", "draw base", "draw mid", "draw front"}));
    // After a render, _layerList holds the layer numbers in ascending order.
    EXPECT_EQ(itemsOf(scene, "_layerList"), (rt::Args{-3, 5, 10, 20, 2000000000}));
}

TEST_F(SceneTest, EmptiedLayerLeavesTheLayerList) {
    auto a = probe("a", 1), b = probe("b", 2), c = probe("c", 3);
    scene->addList(rt::make<rt::Array>(std::vector<rt::Dynamic>{a, b, c}));
    scene->updateLists();
    // The render sorts _layerList, so the assert that follows sees a known order.
    scene->render();
    ASSERT_EQ(itemsOf(scene, "_layerList"), (rt::Args{1, 2, 3}));

    scene->remove(a);
    scene->updateLists();
    // The removal sets _layerSort instead of sorting; the next draw sorts the list to {2, 3}.
    EXPECT_EQ(itemsOf(scene, "_layerList"), (rt::Args{3, 2}));  // the last number moved into the hole
    EXPECT_EQ(rt::getField(scene, "_layerSort"), rt::Dynamic(true));
    EXPECT_EQ(draw(), (Lines{"draw c", "draw b"}));
    EXPECT_EQ(itemsOf(scene, "_layerList"), (rt::Args{2, 3}));

    scene->removeList(rt::make<rt::Array>(std::vector<rt::Dynamic>{b, c}));
    scene->updateLists();
    EXPECT_TRUE(itemsOf(scene, "_layerList").empty());
    EXPECT_EQ(entryOf(scene, "_layerCount", 3), rt::Dynamic(0));  // the key stays
}

// active only gates the entity's own update, and idle's active graphic still updates. visible only
// gates drawing, so hidden updates but draws nothing. hidden joined later, so it updates first.
TEST_F(SceneTest, ActiveAndVisibleFlagsAreSeparate) {
    auto idle = probe("idle"), hidden = probe("hidden");
    idle->active = false;
    idle->get_graphic()->active = true;
    hidden->visible = false;
    scene->add(idle);
    scene->add(hidden);
    scene->updateLists();
    EXPECT_EQ(step(), (Lines{"update hidden", "graphic idle"}));
    EXPECT_EQ(draw(), (Lines{"draw idle"}));
}

// removeAll queues only entities already in the scene. The queued addition is not a member yet, so
// it joins; the second removeAll then takes it out.
TEST_F(SceneTest, RemoveAllIgnoresQueuedAdditions) {
    scene->add(probe("a"));
    scene->removeAll();
    EXPECT_TRUE(itemsOf(scene, "_remove").empty());
    scene->updateLists();
    EXPECT_EQ(scene->get_count(), 1);
    scene->removeAll();
    scene->updateLists();
    EXPECT_EQ(scene->get_count(), 0);
}

// a's removed hook queues b's removal, and that removal is served before updateLists returns.
TEST_F(SceneTest, HooksThatQueueAreServedInTheSamePass) {
    auto a = probe("a"), b = probe("b");
    scene->add(a);
    scene->add(b);
    scene->updateLists();
    a->alsoRemove = b;
    scene->remove(a);
    journal.clear();
    scene->updateLists();
    EXPECT_EQ(journal, (Lines{"removed a", "destroy a", "removed b", "destroy b"}));
    EXPECT_EQ(scene->get_count(), 0);
}

// addGraphic wraps the graphic in an inactive entity on layer 10, or on the layer and position
// given. addMask also makes its entity invisible. An empty type registers nothing, while "wall"
// heads that type's list.
TEST_F(SceneTest, AddGraphicAndAddMaskMakeQuietEntities) {
    auto g = rt::make<Pen>("g");
    auto e = scene->addGraphic(g);
    EXPECT_EQ(e->get_layer(), 10);
    EXPECT_FALSE(e->active);
    EXPECT_EQ(e->get_graphic(), g);
    auto low = scene->addGraphic(rt::make<Pen>("low"), -200, 3, 4);
    EXPECT_EQ(low->get_layer(), -200);
    EXPECT_EQ(low->x, 3);

    auto m = scene->addMask(rt::make<com::brimlet::Mask>(), "", 1, 2);
    EXPECT_FALSE(m->active);
    EXPECT_FALSE(m->visible);
    scene->updateLists();
    EXPECT_TRUE(mapOf(scene, "_typeCount")->names().empty());
    auto typed = scene->addMask(rt::make<com::brimlet::Mask>(), "wall");
    scene->updateLists();
    EXPECT_EQ(entryOf(scene, "_typeFirst", "wall").asObject(), typed);
}

// _recycled keeps one stack per class name, linked through _recycleNext. A second recycle of the
// same entity in one pass does not push it twice.
TEST_F(SceneTest, RecyclingTwiceInOneStepPoolsOnce) {
    auto a = probe("a");
    scene->add(a);
    scene->updateLists();
    scene->recycle(a);
    scene->recycle(a);
    scene->updateLists();
    EXPECT_EQ(a->get_scene(), nullptr);
    EXPECT_EQ(entryOf(scene, "_recycled", "enginetest.Probe").asObject(), a);
    EXPECT_EQ(rt::getField(a, "_recycleNext").as<Entity>(), nullptr);  // no loop through itself

    auto b = probe("b");
    scene->add(b);
    scene->updateLists();
    scene->recycle(b);
    scene->updateLists();
    EXPECT_EQ(entryOf(scene, "_recycled", "enginetest.Probe").asObject(), b);  // last in, first out
    EXPECT_EQ(rt::getField(b, "_recycleNext").as<Entity>(), a);
}

// The class, type and name tallies follow joins and removals. A type's count drops to 0, while its
// name entry is erased.
TEST_F(SceneTest, CountsFollowTheLists) {
    auto a = probe("a"), b = probe("b", 4);
    a->set_type("enemy");
    a->set_name("boss");
    scene->add(a);
    scene->add(b);
    scene->updateLists();
    EXPECT_EQ(scene->get_count(), 2);
    EXPECT_EQ(entryOf(scene, "_classCount", "enginetest.Probe"), rt::Dynamic(2));
    EXPECT_EQ(entryOf(scene, "_typeCount", "enemy"), rt::Dynamic(1));
    EXPECT_EQ(entryOf(scene, "_entityNames", "boss").asObject(), a);
    EXPECT_EQ(rt::getProperty(scene, "_count"), rt::Dynamic(2));
    scene->remove(a);
    scene->updateLists();
    EXPECT_EQ(entryOf(scene, "_classCount", "enginetest.Probe"), rt::Dynamic(1));
    EXPECT_EQ(entryOf(scene, "_typeCount", "enemy").asInt(), 0);
    EXPECT_FALSE(mapOf(scene, "_entityNames")->has("boss"));
}

// The queues record requests as given: after remove(a), a is still listed in _add, because
// cancellation is resolved when updateLists runs.
TEST_F(SceneTest, QueuesAndGettersAreReachableByName) {
    auto a = probe("a"), b = probe("b");
    scene->add(a);
    scene->add(b);
    scene->remove(a);
    auto queued = [&](const char* name) {
        std::vector<rt::Object*> out;
        auto queue = rt::getField(scene, name).as<rt::Array>();
        for (const rt::Dynamic& v : queue->values()) out.push_back(v.asObject().get());
        return out;
    };
    EXPECT_EQ(queued("_add"), (std::vector<rt::Object*>{a.get(), b.get()}));
    EXPECT_EQ(queued("_remove"), (std::vector<rt::Object*>{a.get()}));
    EXPECT_TRUE(queued("_recycle").empty());
    scene->updateLists();
    scene->recycle(b);
    EXPECT_EQ(queued("_recycle"), (std::vector<rt::Object*>{b.get()}));
    EXPECT_TRUE(queued("_add").empty());

    EXPECT_EQ(rt::callMethod(scene, "get_count"), rt::Dynamic(1));
    EXPECT_EQ(rt::callMethod(scene, "get_first").asObject().get(), b.get());
    // Only layer 10 is in use and no entity has a type, hence one layer, nearest layer 10 and zero
    // unique types.
    EXPECT_EQ(rt::callMethod(scene, "get_layers"), rt::Dynamic(1));
    EXPECT_EQ(rt::callMethod(scene, "get_uniqueTypes"), rt::Dynamic(0));
    EXPECT_EQ(rt::callMethod(scene, "get_layerNearest"), rt::Dynamic(10));
}

// Weak references watch the first, middle and last of 100000 entities, so the test can see that
// the scene's teardown frees them.
TEST_F(SceneTest, ManyEntitiesTearDownWithoutRecursion) {
    auto big = rt::make<Scene>();
    std::vector<rt::WeakRef<Entity>> watched;
    for (int i = 0; i < 100000; ++i) {
        auto e = rt::make<Entity>();
        if (i == 0 || i == 50000 || i == 99999) watched.emplace_back(e.get());
        big->add(e);
    }
    big->updateLists();
    ASSERT_EQ(big->get_count(), 100000);
    rt::WeakRef<Scene> watchedScene(big.get());
    big = nullptr;  // would overflow the stack if the update list unwound recursively
    EXPECT_TRUE(watchedScene.expired());
    // The scene's list owned its entities: the first, a middle and the last are freed with it.
    for (const auto& e : watched) EXPECT_TRUE(e.expired());
}

// The lists of a scene as its walks find them, each walk cut short after `limit` links so that a
// list linked into itself shows as too long instead of hanging.
struct Walked {
    // Links counted in the update list, in layer 10's render list (walked backward) and in type
    // "t"'s list.
    int update = 0, layer10 = 0, typeT = 0;
};
// Each loop stops at limit links, so a cycle reads as a count of 100 instead of hanging.
Walked walk(const rt::Ref<Scene>& s, int limit = 100) {
    Walked w;
    for (Entity* e = s->get_first().get(); e && w.update < limit; e = rt::getField(e, "_updateNext").as<Entity>().get())
        ++w.update;
    for (Entity* e = s->layerLast(10).get(); e && w.layer10 < limit; e = rt::getField(e, "_renderPrev").as<Entity>().get())
        ++w.layer10;
    for (Entity* e = s->typeFirst("t").get(); e && w.typeT < limit; e = rt::getField(e, "_typeNext").as<Entity>().get())
        ++w.typeT;
    return w;
}

// Each link operation is called by name twice, on a member, on an entity of another scene, on a
// free entity and on null. Afterwards this scene still has exactly a and b in every list and
// tally, and the other scene still has o.
TEST_F(SceneTest, LinkOperationsOutOfTurnChangeNothing) {
    // Called by name: twice on a member, on another scene's entity, on a free one, on null.
    const char* ops[] = {"addUpdate", "removeUpdate", "addRender", "removeRender",
                         "addType",   "removeType",   "registerName"};
    const char* whos[] = {"member", "other", "free", "null"};
    for (const char* op : ops)
        for (const char* who : whos) {
            SCOPED_TRACE(std::string(op) + " of " + who);
            auto other = rt::make<Scene>();
            scene = rt::make<Scene>();
            auto a = probe("a"), b = probe("b"), o = probe("o"), f = probe("f");
            for (auto& e : {a, b, o, f}) {
                e->set_type("t");
                e->set_name(static_cast<Probe*>(e.get())->tag);
            }
            scene->add(a);
            scene->add(b);
            other->add(o);
            scene->updateLists();
            other->updateLists();
            // Operations whose names start with "remove"; on a member they are a normal unlink, so
            // that case is skipped.
            const bool removing = std::string(op).rfind("remove", 0) == 0;
            if (removing && std::string(who) == "member") continue;  // an ordinary unlink, served
            rt::Ref<Entity> target = std::string(who) == "member" ? a
                                     : std::string(who) == "other" ? o
                                     : std::string(who) == "free"  ? f
                                                                   : rt::Ref<Entity>();
            // The second identical call checks that repeating an operation cannot link an entity
            // twice or into a cycle.
            rt::callMethod(scene, op, {rt::Dynamic(target)});
            rt::callMethod(scene, op, {rt::Dynamic(target)});

            Walked w = walk(scene), wo = walk(other);
            EXPECT_EQ(w.update, 2);
            EXPECT_EQ(scene->get_count(), 2);
            EXPECT_EQ(w.layer10, 2);
            EXPECT_EQ(scene->layerCount(10), 2);
            EXPECT_EQ(w.typeT, 2);
            EXPECT_EQ(scene->typeCount("t"), 2);
            EXPECT_EQ(scene->classCount("enginetest.Probe"), 2);
            // registerName must not put the names of o or f into this scene's name lookup.
            EXPECT_FALSE(scene->getInstance("o"));
            EXPECT_FALSE(scene->getInstance("f"));
            EXPECT_EQ(wo.update, 1);
            EXPECT_EQ(other->get_count(), 1);
            EXPECT_EQ(wo.layer10, 1);
            EXPECT_EQ(wo.typeT, 1);
            EXPECT_EQ(step(), (Lines{"update b", "update a"}));  // the walk ends

            // Leaving still empties everything; nothing points at the entities afterwards.
            scene->removeAll();
            other->removeAll();
            scene->updateLists();
            other->updateLists();
            EXPECT_EQ(scene->get_count(), 0);
            EXPECT_EQ(scene->get_layers(), 0);
            EXPECT_EQ(scene->typeCount("t"), 0);
            EXPECT_EQ(other->get_count(), 0);
            EXPECT_EQ(other->get_layers(), 0);
        }
}

// Hasty removes itself and calls updateLists in its own update. The walk still finishes, and the
// entity stays counted until the next updateLists call.
TEST_F(SceneTest, MaintenanceAskedForDuringTheWalkWaitsForTheNextPass) {
    scenetest::Hasty::updates = 0;
    scene->add(rt::make<scenetest::Hasty>());  // the scene holds the only reference
    scene->add(probe("a"));
    scene->updateLists();
    step();  // the hasty entity stays listed until the walk is over
    EXPECT_EQ(scenetest::Hasty::updates, 1);
    EXPECT_EQ(journal, (Lines{"update a"}));
    EXPECT_EQ(scene->get_count(), 2);
    scene->updateLists();
    EXPECT_EQ(scene->get_count(), 1);
    EXPECT_EQ(updateOrder(), (std::vector<std::string>{"a"}));
}

// Queue add a, add b, add a, remove a: the removal cancels the first add of a, so b joins and then
// a, leaving a at the front.
TEST_F(SceneTest, RemovalCancelsTheEarliestQueuedAddition) {
    auto a = probe("a"), b = probe("b");
    scene->add(a);
    scene->add(b);
    scene->add(a);
    scene->remove(a);  // takes out the first a: b, then a, join
    scene->updateLists();
    EXPECT_EQ(updateOrder(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(itemsOf(scene, "_add").empty());

    // Cancelled additions that wait for an update with additions are gone from the queue too.
    auto c = probe("c"), d = probe("d");
    scene->add(c);
    scene->add(d);
    scene->add(c);
    scene->remove(c);
    scene->remove(c);
    // Two removals cancel both queued additions of c. The third finds nothing left to cancel.
    scene->remove(c);  // one more than queued: nothing more to cancel
    scene->updateLists(false);
    auto queued = itemsOf(scene, "_add");
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].asObject(), d);
}

// Random adds and removes over many steps, among more entities than the scene's first tally of
// queued additions holds, of two classes, against a model of the queues: a removal takes an
// entity out of the scene, or else cancels its earliest queued addition still standing; what is
// left of the additions then joins, newest first in the update list.
TEST_F(SceneTest, QueuedAddsAndRemovesOfManyEntitiesFollowTheModel) {
    // Entities whose index is divisible by 3 are plain Entities; the rest are Probes, so two
    // classes are tallied.
    constexpr int kEntities = 300;
    std::vector<rt::Ref<Entity>> entities;
    std::map<const Entity*, int> index;
    for (int i = 0; i < kEntities; ++i) {
        entities.push_back(i % 3 == 0 ? rt::make<Entity>() : rt::Ref<Entity>(probe(std::to_string(i))));
        index[entities.back().get()] = i;
    }
    std::vector<int> order;  // the model's update list, newest first
    // A fixed seed makes every run produce the same sequence of operations.
    std::mt19937 random(7);
    for (int step = 0; step < 40; ++step) {
        std::vector<int> adds, removes;
        // Few operations some steps, many others; some steps only add or only remove.
        const int ops = int(random() % (step % 4 == 0 ? 8u : 600u));
        for (int k = 0; k < ops; ++k) {
            const int i = int(random() % kEntities);
            const bool add = step % 7 == 3 ? true : step % 7 == 5 ? false : random() % 2 == 0;
            (add ? adds : removes).push_back(i);
            add ? scene->add(entities[std::size_t(i)]) : scene->remove(entities[std::size_t(i)]);
        }
        // For a non-member, a removal cancels one of that entity's additions from this step while
        // uncancelled ones remain, whichever order they were queued in. A member removal takes it
        // out of the model list.
        std::map<int, int> cancelled;
        for (int i : removes) {
            auto at = std::find(order.begin(), order.end(), i);
            if (at != order.end()) {
                order.erase(at);
            } else if (std::count(adds.begin(), adds.end(), i) > cancelled[i]) {
                ++cancelled[i];
            }
        }
        // Additions are taken in queue order: cancelled ones are skipped first, and duplicates of
        // present entities are ignored. For example, adds [5, 5] with one cancellation of 5 leave
        // the second add, which puts 5 at the front.
        for (int i : adds) {
            if (cancelled[i] > 0) {
                --cancelled[i];
            } else if (std::find(order.begin(), order.end(), i) == order.end()) {
                order.insert(order.begin(), i);
            }
        }
        scene->updateLists();

        std::vector<int> got;
        // Maps each linked entity back to its index, so the scene's update list can be compared
        // with the model.
        for (Entity* e = scene->get_first().get(); e; e = rt::getField(e, "_updateNext").as<Entity>().get())
            got.push_back(index.at(e));
        ASSERT_EQ(got, order) << "step " << step;
        // Model count of plain Entities; the Probes are the rest of the model list.
        const auto plain = std::count_if(order.begin(), order.end(), [](int i) { return i % 3 == 0; });
        EXPECT_EQ(scene->classCount("com.brimlet.Entity"), plain) << "step " << step;
        EXPECT_EQ(scene->classCount("enginetest.Probe"), std::ptrdiff_t(order.size()) - plain) << "step " << step;
        EXPECT_TRUE(itemsOf(scene, "_add").empty());
    }
}

}  // namespace
