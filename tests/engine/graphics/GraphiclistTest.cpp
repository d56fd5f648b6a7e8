/*
 * Tests Graphiclist, a Graphic that holds other graphics and forwards render, update, destroy and
 * layer changes to them in order. Probe is a Graphic that draws nothing: it appends each call to a
 * journal vector owned by the fixture and remembers the point and camera it was given, so the
 * tests see exactly which children were reached and with what offsets. One test composites three
 * images by hand and compares the result with a list shown through both render paths. The rest
 * cover construction, the count and active bookkeeping of add and remove, index wrapping in
 * removeAt, Entity::addGraphic, refusal of cycles and of nesting past MAX_NESTING, and private
 * fields that refuse writes by name.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GraphicsTestSupport.h"
#include "../masks/MaskTestSupport.h"
#include "com/brimlet/graphics/Graphiclist.h"
#include "com/brimlet/graphics/Image.h"

namespace graphiclisttest {

using namespace com::brimlet;

// Records what it was asked to do.
class Probe : public Graphic {
    BRIM_CLASS(Probe, Graphic)
public:
    // The journal is borrowed, not owned, and may be null; it must outlive the probe's last call.
    void construct(std::vector<std::string>* journal, const std::string& tag, bool isActive = true) {
        Graphic::construct();
        _journal = journal;
        _tag = tag;
        active = isActive;
    }
    // Copies of the last point and camera passed to render, kept as plain numbers because the list
    // modifies those Point objects in place.
    double pointX = 0, pointY = 0, cameraX = 0, cameraY = 0;
    int updates = 0, layerCalls = 0;
    // Counts calls so a test can tell whether the list forwarded a layer change at all.
    int set_layer(int value) override {
        ++layerCalls;
        return Graphic::set_layer(value);
    }
    // The target is ignored: nothing is drawn, only the arguments are recorded.
    void render(const rt::Ref<nme::display::BitmapData>&, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override {
        pointX = point->x;
        pointY = point->y;
        cameraX = camera->x;
        cameraY = camera->y;
        if (_journal) _journal->push_back("render " + _tag);
    }
    void update() override {
        ++updates;
        if (_journal) _journal->push_back("update " + _tag);
    }
    void destroy() override {
        if (_journal) _journal->push_back("destroy " + _tag);
    }

private:
    std::vector<std::string>* _journal = nullptr;
    std::string _tag;
};
BRIM_REFLECT(Probe, "graphiclisttest.Probe") {}

}  // namespace graphiclisttest

namespace {

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Graphic;
using com::brimlet::graphics::Graphiclist;
using com::brimlet::graphics::Image;
using graphiclisttest::Probe;
using nme::display::BitmapData;

// Three overlapping images: the background, a bar across it and the cursor over the bar.
struct Placed {
    // An image's position inside the list; the list itself sits at OwnerX, OwnerY, so source pixel
    // (u, v) lands at owner + offset + (u, v).
    const char* asset;
    int x, y;
};
const Placed placed[] = {{"gfx/Background.png", 0, 0}, {"gfx/Doom.png", 10, 20}, {"gfx/Cursor.png", 30, 16}};
const int OwnerX = 7, OwnerY = 5;

// The three sources painted over black in order, straight alpha over what lies below; null when
// one of them does not load.
rt::Ref<BitmapData> paintedInOrder() {
    // Builds the reference with straight alpha: each channel is s × a + d × (1 − a), rounded by
    // adding 0.5. For a = 0.5 and s = 255 over d = 0 that is 127.5 + 0.5, stored as 128. The
    // result is always written opaque.
    auto out = rt::make<BitmapData>(200, 150, false, int(0xFF000000));
    for (const Placed& p : placed) {
        auto src = BitmapData::load((gfxtest::assetsDir() / p.asset).string());
        // A missing asset returns null at once, which the pixel test turns into a failed assertion
        // naming the assets folder.
        if (!src) return nullptr;
        for (int v = 0; v < src->get_height(); ++v)
            for (int u = 0; u < src->get_width(); ++u) {
                int X = OwnerX + p.x + u, Y = OwnerY + p.y + v;
                unsigned s = unsigned(src->getPixel32(u, v)), d = unsigned(out->getPixel32(X, Y));
                double a = (s >> 24) / 255.0;
                unsigned rgb = 0;
                // Shifts 0, 8 and 16 pick blue, green and red; alpha is not blended here and is
                // set to 0xFF below.
                for (int sh = 0; sh <= 16; sh += 8) {
                    double c = ((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (1 - a);
                    rgb |= unsigned(c + 0.5) << sh;
                }
                out->setPixel32(X, Y, int(0xFF000000u | rgb));
            }
    }
    return out;
}

rt::Ref<BitmapData> showList(bool buffer) {
    gfxtest::World world(200, 150, buffer);
    auto list = rt::make<Graphiclist>();
    for (const Placed& p : placed) {
        auto image = rt::make<Image>(rt::Dynamic(std::string(p.asset)));
        // Each image must blit exactly in buffer mode, so the two calls really take different
        // paths.
        EXPECT_EQ(gfxtest::blits(image), buffer);
        image->x = p.x;
        image->y = p.y;
        list->add(image);
    }
    world.add(list, OwnerX, OwnerY);
    auto frame = world.frame();
    // The frame is saved under the mode's name for inspection; the comparison does not depend on
    // the file.
    gfxtest::savePNG(frame, std::string("graphiclist-") + (buffer ? "buffer" : "hardware"));
    return frame;
}

TEST(GraphiclistPixels, ChildrenDrawInOrderInBothPaths) {
    auto want = paintedInOrder();
    ASSERT_TRUE(want) << "the built images do not load from " << gfxtest::assetsDir();
    auto buffer = showList(true);
    auto hardware = showList(false);
    // Both paths may differ from the hand-built reference by at most 2 per channel.
    EXPECT_LE(gfxtest::maxChannelDifference(*buffer, *want), 2);
    EXPECT_LE(gfxtest::maxChannelDifference(*hardware, *want), 2);
    // Where the bar crosses the background, the bar shows; where the cursor is opaque over the bar,
    // the cursor shows.
    auto bar = BitmapData::load((gfxtest::assetsDir() / "gfx/Doom.png").string());
    ASSERT_TRUE(bar);
    // Bar pixel (3, 1) at its place on the stage must equal the bar's own RGB made opaque, so the
    // bar covers the background there.
    EXPECT_EQ(buffer->getPixel32(OwnerX + 10 + 3, OwnerY + 20 + 1), int(0xFF000000u | unsigned(bar->getPixel(3, 1))));
}

class GraphiclistTest : public gfxtest::BufferModeTest {
protected:
    // Every probe writes to this fixture's journal, which lives for the whole test, so the
    // borrowed pointer stays valid.
    rt::Ref<Probe> probe(const std::string& tag, bool active = true) { return rt::make<Probe>(&journal, tag, active); }
    std::vector<std::string> journal;
};

TEST_F(GraphiclistTest, ConstructionTakesAnArrayOfGraphicsOnly) {
    auto a = probe("a"), b = probe("b", false);
    // Built from an array, the list keeps the children's order, is active because a is, and starts
    // at layer 10.
    auto list = rt::make<Graphiclist>(rt::make<rt::Array>(std::vector<rt::Dynamic>{a, b}));
    EXPECT_EQ(list->get_count(), 2);
    EXPECT_EQ(list->get_children(), (std::vector<rt::Ref<Graphic>>{a, b}));
    EXPECT_TRUE(list->active);
    EXPECT_EQ(list->layer, 10);

    // Null, a number and an Entity each make construction throw "Invalid Cast", even with a valid
    // graphic before them.
    for (const rt::Dynamic& bad : {rt::Dynamic(), rt::Dynamic(5), rt::Dynamic(rt::make<Entity>())}) {
        try {
            rt::make<Graphiclist>(rt::make<rt::Array>(std::vector<rt::Dynamic>{a, bad}));
            ADD_FAILURE() << "accepted " << bad.toString();
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), "Invalid Cast");
        }
    }
    // By name, from an array value.
    auto byName = rt::createInstance(Graphiclist::staticClass(), {rt::make<rt::Array>(std::vector<rt::Dynamic>{b})});
    EXPECT_EQ(rt::getProperty(byName, "count").asInt(), 1);
}

TEST_F(GraphiclistTest, AddAndRemoveKeepCountAndActive) {
    // Active follows the children: an empty list is inactive and turns active only once an active
    // child is in it.
    auto list = rt::make<Graphiclist>();
    EXPECT_FALSE(list->active);
    auto idle = probe("idle", false), busy = probe("busy");
    list->add(idle);
    EXPECT_FALSE(list->active) << "an inactive child never activates the list";
    list->add(busy);
    EXPECT_TRUE(list->active);
    list->add(idle);
    EXPECT_TRUE(list->active) << "nor deactivates it";
    EXPECT_EQ(list->get_count(), 3);

    // remove drops every occurrence, so with idle added twice, three entries become one.
    list->remove(idle);  // every entry of it
    EXPECT_EQ(list->get_count(), 1);
    EXPECT_EQ(list->get_children(), (std::vector<rt::Ref<Graphic>>{busy}));
    EXPECT_EQ(list->remove(idle), idle) << "not there: nothing changes";
    EXPECT_EQ(list->get_count(), 1);
    list->remove(busy);
    EXPECT_FALSE(list->active) << "the only active child left";
    EXPECT_EQ(list->get_count(), 0);

    list->add(busy);
    // removeAll resets both the count and active.
    list->removeAll();
    EXPECT_EQ(list->get_count(), 0);
    EXPECT_FALSE(list->active);
}

TEST_F(GraphiclistTest, RemoveAtTakesTheIndexModuloTheCount) {
    // removeAt takes index % count with C++'s truncating remainder over 3 children. 5 gives 2 and
    // removes c, 4 gives 1 and removes b, and -3 gives 0 and removes a, while -1 and -2 stay
    // negative and remove nothing.
    struct Case {
        int index;
        std::vector<std::string> left;
    } cases[] = {
        {0, {"b", "c"}}, {5, {"a", "b"}}, {4, {"a", "c"}}, {-1, {"a", "b", "c"}}, {-2, {"a", "b", "c"}},
        {-3, {"b", "c"}},  // a remainder of 0
    };
    for (const auto& c : cases) {
        auto list = rt::make<Graphiclist>();
        std::map<Graphic*, std::string> names;
        // add returns its argument, so each probe is named by its raw pointer for reading the
        // order back.
        for (const char* n : {"a", "b", "c"}) names[list->add(probe(n)).get()] = n;
        list->removeAt(c.index);
        std::vector<std::string> left;
        for (auto& g : list->get_children()) left.push_back(names[g.get()]);
        EXPECT_EQ(left, c.left) << "removeAt(" << c.index << ")";
        EXPECT_EQ(list->get_count(), int(c.left.size()));
    }
    auto empty = rt::make<Graphiclist>();
    // On an empty list removeAt does nothing and does not throw, whether called directly or by
    // name with no argument.
    EXPECT_NO_THROW(empty->removeAt(3));
    EXPECT_NO_THROW(rt::callMethod(empty, "removeAt", {}));
}

TEST_F(GraphiclistTest, RenderOffsetsChildrenAndChangesTheCallersPointAndCamera) {
    auto list = rt::make<Graphiclist>();
    auto near = probe("near"), fixed = probe("fixed"), hidden = probe("hidden");
    near->scrollX = 0.5;  // applied by the child itself, not the list
    fixed->relative = false;
    hidden->visible = false;
    list->add(near);
    list->add(hidden);
    list->add(fixed);
    list->x = 3;
    list->y = 4;
    list->scrollX = 0.5;
    list->scrollY = 2;
    // With the list at (3, 4) and scroll factors 0.5 and 2, render adds the list's position to the
    // point (100 + 3, 200 + 4). It also multiplies the camera by the scroll factors (10 × 0.5 = 5,
    // 20 × 2 = 40) and writes both back into these objects.
    auto point = rt::make<nme::geom::Point>(100, 200);
    auto camera = rt::make<nme::geom::Point>(10, 20);
    list->render(nullptr, point, camera);

    // The hidden child is skipped by render. near's own scrollX is left to near, so it sees the
    // camera at 5, not 2.5.
    EXPECT_EQ(journal, (std::vector<std::string>{"render near", "render fixed"}));
    EXPECT_EQ(point->x, 103);
    EXPECT_EQ(point->y, 204);
    EXPECT_EQ(camera->x, 5);
    EXPECT_EQ(camera->y, 40);
    EXPECT_EQ(near->pointX, 103);
    EXPECT_EQ(near->pointY, 204);
    EXPECT_EQ(near->cameraX, 5);
    EXPECT_EQ(near->cameraY, 40);
    EXPECT_EQ(fixed->pointX, 0) << "not relative: its own position only";
    EXPECT_EQ(fixed->pointY, 0);
    EXPECT_EQ(fixed->cameraY, 40);

    // Hidden children are still updated while active; inactive ones are not.
    journal.clear();
    auto asleep = probe("asleep", false);
    list->add(asleep);
    // update skips the inactive child but reaches the hidden one; destroy then reaches all four,
    // the inactive one included.
    list->update();
    EXPECT_EQ(journal, (std::vector<std::string>{"update near", "update hidden", "update fixed"}));
    journal.clear();
    list->destroy();
    EXPECT_EQ(journal, (std::vector<std::string>{"destroy near", "destroy hidden", "destroy fixed", "destroy asleep"}));
}

TEST_F(GraphiclistTest, LayerReachesTheChildrenOnlyWhenItChanges) {
    auto a = probe("a"), b = probe("b");
    auto list = rt::make<Graphiclist>();
    list->add(a);
    list->add(b);
    // Counts are reset after add, since add may already have set the children's layer.
    a->layerCalls = b->layerCalls = 0;
    // 10 is the list's starting layer, so this is no change and reaches no child; 4 is a change
    // and reaches each child once.
    list->set_layer(10);
    EXPECT_EQ(a->layerCalls, 0);
    list->set_layer(4);
    EXPECT_EQ(a->layer, 4);
    EXPECT_EQ(b->layer, 4);
    EXPECT_EQ(b->layerCalls, 1);
}

TEST_F(GraphiclistTest, EntityAddGraphicBuildsAList) {
    auto e = rt::make<Entity>();
    e->set_layer(6);
    auto first = probe("first"), second = probe("second"), third = probe("third");

    // On an entity with no graphic, addGraphic installs the graphic itself with the entity's layer
    // 6. A second call wraps both in a new Graphiclist at layer 6, and a third call, here by name,
    // appends to that list.
    EXPECT_EQ(e->addGraphic(first), first);
    EXPECT_EQ(e->get_graphic(), first) << "no graphic yet: the graphic itself";
    EXPECT_EQ(first->layer, 6);

    e->addGraphic(second);
    auto list = rt::dynamicCast<Graphiclist>(e->get_graphic());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get_children(), (std::vector<rt::Ref<Graphic>>{first, second}));
    EXPECT_EQ(list->layer, 6);
    EXPECT_EQ(second->layer, 6);

    rt::callMethod(e, "addGraphic", {third});
    EXPECT_EQ(e->get_graphic(), list) << "a list already: appended";
    EXPECT_EQ(list->get_count(), 3);
    EXPECT_EQ(third->layer, 6);
}

// A list inside itself, directly, through other lists, or pushed in through a view, would render,
// update and destroy through itself without end, and keep itself alive: it is refused when it is
// made, the lists stay as they were, and they are freed once the test lets go.
TEST_F(GraphiclistTest, AListCannotHoldItself) {
    struct Case {
        const char* name;
        int lists;  // lists in the loop: 1 is a list that would hold itself
        const char* how;
    } cases[] = {
        {"itself", 1, "add"},
        {"itself, by name", 1, "by name"},
        {"itself, on an entity", 1, "addGraphic"},
        {"two lists holding each other", 2, "add"},
        {"a loop of three", 3, "add"},
        {"a loop of three, by name", 3, "by name"},
        {"itself, pushed through its children", 1, "children"},
        {"a loop of two, pushed through the children", 2, "children"},
        {"a loop of two, written into _graphics", 2, "_graphics"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.name);
        // chain[0] holds chain[1], which holds chain[2] ...; closing the loop puts chain[0] in the last.
        std::vector<rt::Ref<Graphiclist>> chain;
        for (int i = 0; i < shape.lists; ++i) chain.push_back(rt::make<Graphiclist>());
        rt::Ref<Graphiclist> last = chain.back();
        auto child = probe("child");
        last->add(child);
        // Links chain[i] to chain[i + 1] from the inside out. With one list the loop does not run
        // and chain[0] is last, so closing the loop means adding the list to itself.
        for (int i = shape.lists - 2; i >= 0; --i) chain[std::size_t(i)]->add(chain[std::size_t(i) + 1]);
        auto owner = rt::make<Entity>();
        // The entity holds the last list, so the addGraphic case appends chain[0] to it.
        owner->set_graphic(last);

        const std::string how = shape.how;
        // Each way of closing the loop must throw. Direct adds report the cycle with its length,
        // while pushing into the children array or writing "_graphics" is refused as a read-only
        // write by name.
        const std::string error = masktest::errorOf([&] {
            if (how == "add") last->add(chain[0]);
            else if (how == "by name") rt::callMethod(last, "add", {chain[0]});
            else if (how == "addGraphic") owner->addGraphic(chain[0]);
            else if (how == "children") rt::getProperty(last, "children").as<rt::Array>()->push(chain[0]);
            else rt::setField(last, "_graphics", rt::make<rt::Array>(std::vector<rt::Dynamic>{chain[0]}));
        });
        if (how == "children" || how == "_graphics")
            EXPECT_EQ(error, "com.brimlet.graphics.Graphiclist._graphics is read-only by name");
        else if (shape.lists == 1)
            EXPECT_EQ(error, "Graphiclist cycle: a Graphiclist cannot hold itself");
        else
            EXPECT_EQ(error, "Graphiclist cycle: a Graphiclist cannot hold itself (a loop of " +
                                 std::to_string(shape.lists) + " lists)");
        // The refused attempt leaves the last list holding just its probe.
        EXPECT_EQ(last->get_count(), 1);
        EXPECT_EQ(last->get_children(), (std::vector<rt::Ref<Graphic>>{child}));

        // The lists still walk: the child is reached once.
        journal.clear();
        chain[0]->update();
        chain[0]->render(nullptr, rt::make<nme::geom::Point>(), rt::make<nme::geom::Point>());
        chain[0]->destroy();
        EXPECT_EQ(journal, (std::vector<std::string>{"update child", "render child", "destroy child"}));

        // After the entity and every list reference are dropped, the weak reference must be empty,
        // so no refused attempt left a reference loop behind.
        rt::WeakRef<Graphiclist> gone(chain[0].get());
        owner = nullptr;
        last = nullptr;
        chain.clear();
        EXPECT_FALSE(gone.get()) << "nothing but the test kept the lists";
    }
}

// Sharing is no loop, and a removed list holds nothing back: the lists can then nest the other way.
TEST_F(GraphiclistTest, SharingAndRemovingLeaveNoLinkBehind) {
    auto top = rt::make<Graphiclist>(), left = rt::make<Graphiclist>(), shared = rt::make<Graphiclist>();
    shared->add(probe("leaf"));
    top->add(left);
    top->add(shared);
    left->add(shared);
    left->add(shared);
    journal.clear();
    top->update();
    // shared hangs under top once and under left twice, so one update reaches the leaf three
    // times: repeated entries are walked each time, not refused.
    EXPECT_EQ(journal, (std::vector<std::string>{"update leaf", "update leaf", "update leaf"}));

    top->remove(left);
    top->removeAt(0);  // shared
    EXPECT_EQ(top->get_count(), 0);
    // After both removals top is empty, and its scratch array holds no reference either.
    EXPECT_EQ(rt::getField(top, "_temp").as<rt::Array>()->size(), 0u) << "the spare array keeps nothing";
    // Nesting the other way round is accepted, so the removals left no record of the old parent
    // links. left->removeAll then empties left, which held top, before top takes left back.
    EXPECT_NO_THROW(left->add(top));
    EXPECT_NO_THROW(shared->add(top));
    left->removeAll();
    EXPECT_NO_THROW(top->add(left));

    rt::WeakRef<Graphiclist> gone[] = {top.get(), left.get(), shared.get()};
    top = left = shared = nullptr;
    for (const auto& g : gone) EXPECT_FALSE(g.get());
}

// Lists nest MAX_NESTING deep, counting both ends, built from the inside out or from the outside in;
// one more is refused. The recursive walks stay well inside the stack, and freeing does not recurse.
TEST_F(GraphiclistTest, NestingIsCapped) {
    const int cap = Graphiclist::MAX_NESTING;
    const std::string refused = "Graphiclist nesting too deep: " + std::to_string(cap + 1) +
                                " lists inside one another (at most " + std::to_string(cap) + ")";
    for (bool outsideIn : {false, true}) {
        SCOPED_TRACE(outsideIn ? "outside in" : "inside out");
        auto leaf = probe("leaf");
        rt::WeakRef<Graphiclist> innermost;
        // outer and inner start as the same single list, and the loop adds cap − 1 more. Built
        // inside out, each new list wraps outer; built outside in, each new list goes below inner.
        rt::Ref<Graphiclist> outer = rt::make<Graphiclist>(), inner = outer;
        innermost.reset(inner.get());
        for (int depth = 1; depth < cap; ++depth) {
            auto next = rt::make<Graphiclist>();
            if (outsideIn) {
                inner->add(next);
                inner = next;
                innermost.reset(next.get());
            } else {
                next->add(outer);
                outer = next;
            }
        }
        // Inside out, the innermost list is the first one made, tracked by the weak reference.
        if (!outsideIn) inner = rt::Ref<Graphiclist>(innermost.get());
        inner->add(leaf);
        // Adding a list under the innermost or around the outermost would make cap + 1 levels.
        // Both are refused with the same message, and the innermost keeps just its leaf.
        EXPECT_EQ(masktest::errorOf([&] { inner->add(rt::make<Graphiclist>()); }), refused);
        EXPECT_EQ(masktest::errorOf([&] { rt::make<Graphiclist>()->add(outer); }), refused);
        EXPECT_EQ(inner->get_count(), 1);

        journal.clear();
        // The layer change, render and destroy each pass through all cap levels and reach the leaf
        // once.
        outer->set_layer(3);
        outer->render(nullptr, rt::make<nme::geom::Point>(), rt::make<nme::geom::Point>());
        outer->destroy();
        EXPECT_EQ(leaf->layer, 3);
        EXPECT_EQ(journal, (std::vector<std::string>{"render leaf", "destroy leaf"}));

        // Dropping the two strong ends frees the whole chain, so the innermost weak reference
        // empties.
        inner = nullptr;
        outer = nullptr;
        EXPECT_FALSE(innermost.get());
    }
}

// What the list keeps in step, and the scratch camera its render dereferences, refuse writes by
// name; the list renders as before.
TEST_F(GraphiclistTest, PrivateStateRefusesWritesByName) {
    auto list = rt::make<Graphiclist>();
    auto child = probe("child");
    list->add(child);
    {
        // Each private member is written both with setField and with setProperty, and every write
        // must be refused with the same message. The values include a null for "_camera" and an
        // array holding the list itself for "_temp".
        const std::pair<const char*, rt::Dynamic> writes[] = {
            {"_camera", rt::Dynamic()},
            {"_count", 1000},
            {"_temp", rt::make<rt::Array>(std::vector<rt::Dynamic>{list})},
        };
        for (const auto& write : writes) {
            const char* member = write.first;
            const rt::Dynamic& value = write.second;
            const std::string refused =
                std::string("com.brimlet.graphics.Graphiclist.") + member + " is read-only by name";
            EXPECT_EQ(masktest::errorOf([&] { rt::setField(list, member, value); }), refused);
            EXPECT_EQ(masktest::errorOf([&] { rt::setProperty(list, member, value); }), refused);
        }
    }
    // The refused writes left the count at 1 and render intact: the child still sees the camera as
    // passed.
    EXPECT_EQ(list->get_count(), 1);
    auto camera = rt::make<nme::geom::Point>(4, 6);
    list->render(nullptr, rt::make<nme::geom::Point>(), camera);
    EXPECT_EQ(child->cameraX, 4);
    EXPECT_EQ(child->cameraY, 6);
    rt::WeakRef<Graphiclist> gone(list.get());
    list = nullptr;
    EXPECT_FALSE(gone.get());
}

}  // namespace
