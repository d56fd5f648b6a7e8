// The engine's containers as code by name reaches them: the member itself, not a copy. Lists a
// class keeps in step with other state of its own read live and refuse changes by name.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ErrorText.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/graphics/Graphiclist.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/masks/Polygon.h"
#include "com/brimlet/math/Vector.h"
#include "engine/EngineTestSupport.h"

namespace {

using namespace com::brimlet;
using com::brimlet::debug::Console;
using com::brimlet::graphics::Graphiclist;
using com::brimlet::masks::Grid;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Masklist;
using com::brimlet::masks::Polygon;
using rt::Args;
using rt::Dynamic;

// Wraps values in a new rt::Array, the form in which a whole list is written by name.
Dynamic array(Args values) { return Dynamic(rt::make<rt::Array>(std::move(values))); }
rt::Ref<rt::Array> arrayOf(const Dynamic& d) { return d.as<rt::Array>(); }

using testsupport::errorOf;

class ContainersByName : public testing::Test {
protected:
    void SetUp() override { enginetest::resetBrim(); }
    void TearDown() override { enginetest::resetBrim(); }
};

// The children read live; they change through add and the removals only, which keep the count and
// refuse a list inside itself.
TEST_F(ContainersByName, AGraphiclistsChildrenAreItsOwnArray) {
    // children by property, _graphics by field and get_children by method all give one array, so b
    // added through the list shows in each.
    auto a = rt::make<Graphic>(), b = rt::make<Graphic>(), c = rt::make<Graphic>();
    auto list = rt::make<Graphiclist>(rt::make<rt::Array>(Args{a}));
    Dynamic l(list);
    auto children = arrayOf(rt::getProperty(l, "children"));
    auto graphics = arrayOf(rt::getField(l, "_graphics"));
    auto byGetter = arrayOf(rt::callMethod(l, "get_children"));
    ASSERT_TRUE(children && graphics && byGetter);

    list->add(b);
    EXPECT_EQ(children->size(), 2u);
    EXPECT_EQ(byGetter->get(1), Dynamic(b));
    const std::string readOnly = "com.brimlet.graphics.Graphiclist._graphics is read-only by name";
    // Each change by name, whether push, clear or a new array for the field, fails with the same
    // message naming _graphics, and the list keeps a and b.
    EXPECT_EQ(errorOf([&] { rt::callMethod(Dynamic(children), "push", {c}); }), readOnly);
    EXPECT_EQ(errorOf([&] { byGetter->clear(); }), readOnly);
    EXPECT_EQ(errorOf([&] { rt::setField(l, "_graphics", array({c, a})); }), readOnly);
    EXPECT_EQ(list->get_children(), (std::vector<rt::Ref<Graphic>>{a, b}));
    EXPECT_EQ(graphics->get(1), Dynamic(b));
    EXPECT_EQ(list->get_count(), 2);
}

TEST_F(ContainersByName, AGridsCellsAreItsOwnRows) {
    auto grid = rt::make<Grid>(24, 16, 8, 8);  // 3 columns, 2 rows
    Dynamic g(grid);
    auto data = arrayOf(rt::getField(g, "data"));
    ASSERT_TRUE(data);
    grid->setTile(2, 1, true);
    // Row 1 of data shows setTile's change in its third cell.
    EXPECT_EQ(arrayOf(data->get(1))->values(), (Args{false, false, true}));
    arrayOf(data->get(0))->push(true);
    EXPECT_TRUE(grid->getTile(0, 0));

    // Rows written by name replace the grid's cells; short rows read as false, as saveToString
    // shows.
    rt::setField(g, "data", array({array({false, true}), array({true})}));
    EXPECT_EQ(grid->saveToString(), "false,true,false\ntrue,false,false");
    // Fewer rows than the grid has: the missing ones read as empty.
    rt::setField(g, "data", array({array({true})}));
    EXPECT_FALSE(grid->getTile(0, 1));
    EXPECT_EQ(grid->saveToString(), "true,false,false\nfalse,false,false");
    // Cells must be Bool: an integer 1 is refused, and the message names the field.
    EXPECT_EQ(errorOf([&] { rt::setField(g, "data", array({array({1})})); }),
              "com.brimlet.masks.Grid.data: 1 is not a Bool");
}

TEST_F(ContainersByName, APolygonsAxesAreItsOwn) {
    auto polygon = Polygon::createPolygon(4);
    Dynamic p(polygon);
    auto axes = arrayOf(rt::getField(p, "_axes"));
    ASSERT_TRUE(axes);
    const std::size_t before = axes->size();
    ASSERT_GT(before, 0u);
    // The write fills the array already held, so axes, read before it, now has the one new vector.
    rt::setField(p, "_axes", array({rt::make<math::Vector>(1, 0)}));
    EXPECT_EQ(axes->size(), 1u);
    EXPECT_EQ(rt::getProperty(axes->get(0), "x"), Dynamic(1.0));
    // Entries must be vectors: a Point is refused.
    EXPECT_EQ(errorOf([&] { axes->push(rt::make<nme::geom::Point>(0, 1)); }),
              "com.brimlet.masks.Polygon._axes: a nme.geom.Point is not a com.brimlet.math.Vector");
}

// Each list: read before the class changes it, it shows the change; a write by name or a change
// through it is refused, and the class's own count is left as it was.
TEST_F(ContainersByName, ListsAClassKeepsItselfReadLiveAndRefuseChanges) {
    auto masks = rt::make<Masklist>();
    auto scene = rt::make<Scene>();
    auto console = rt::make<Console>();
    struct Case {
        Dynamic owner;
        const char* member;
        std::function<void()> grow;  // the class's own change, by one entry
        std::function<std::size_t()> count;
    };
    // _add gains an entry on add, _layerList only once updateLists puts the new entity on a layer,
    // and WATCH_LIST on watch.
    const Case cases[] = {
        {masks, "_masks", [&] { masks->add(rt::make<Hitbox>()); },
         [&] { return std::size_t(masks->get_count()); }},
        {scene, "_add", [&] { scene->add(rt::make<Entity>()); },
         [&] { return arrayOf(rt::getField(scene, "_add"))->size(); }},
        {scene, "_layerList",
         [&] {
             scene->add(rt::make<Entity>());
             scene->updateLists();
         },
         [&] { return std::size_t(scene->get_layers()); }},
        {console, "WATCH_LIST", [&] { rt::callMethod(console, "watch", {"angle"}); },
         [&] { return arrayOf(rt::getField(console, "WATCH_LIST"))->size(); }},
    };
    for (const Case& c : cases) {
        // Read before the change, so a view that grows shows it reads the member itself, not a
        // snapshot.
        auto view = arrayOf(rt::getField(c.owner, c.member));
        ASSERT_TRUE(view) << c.member;
        const std::size_t before = view->size();
        c.grow();
        EXPECT_EQ(view->size(), before + 1) << c.member;
        EXPECT_EQ(view->size(), c.count()) << c.member;

        // The message is built from the owner's class name and the member, e.g.
        // com.brimlet.Scene._add is read-only by name.
        const std::string readOnly = c.owner.asObject()->className() + "." + c.member + " is read-only by name";
        EXPECT_EQ(errorOf([&] { rt::setField(c.owner, c.member, array({})); }), readOnly);
        EXPECT_EQ(errorOf([&] { view->clear(); }), readOnly);
        // Neither refused change touched the class's own count.
        EXPECT_EQ(c.count(), before + 1) << c.member;
    }
}

TEST_F(ContainersByName, ASceneCountsByLayerAsTheyChange) {
    auto scene = rt::make<Scene>();
    auto counts = rt::getField(scene, "_layerCount").as<rt::DynamicObject>();
    ASSERT_TRUE(counts);
    scene->add(rt::make<Entity>());
    scene->updateLists();
    // A new entity is counted under key 10, the layer layerCount(10) reads, and the same object
    // goes on to count the second one.
    EXPECT_EQ(counts->get("10"), Dynamic(1));
    scene->add(rt::make<Entity>());
    scene->updateLists();
    EXPECT_EQ(counts->get("10"), Dynamic(2));
    EXPECT_EQ(errorOf([&] { counts->set("10", 0); }), "com.brimlet.Scene._layerCount is read-only by name");
    // The refused write left the count of layer 10 at 2.
    EXPECT_EQ(scene->layerCount(10), 2);
}

TEST_F(ContainersByName, TheConsolesLogIsItsOwn) {
    auto console = rt::make<Console>();
    auto log = arrayOf(rt::getField(console, "LOG"));
    ASSERT_TRUE(log);
    rt::callMethod(console, "log", {"hi"});
    EXPECT_EQ(log->values(), (Args{"hi"}));
    // Unlike the lists above, LOG can be written by name; the write fills the same array, so log
    // sees both the new entries and the c logged after.
    rt::setField(console, "LOG", array({"a", "b"}));
    rt::callMethod(console, "log", {"c"});
    EXPECT_EQ(log->values(), (Args{"a", "b", "c"}));
}

}  // namespace
