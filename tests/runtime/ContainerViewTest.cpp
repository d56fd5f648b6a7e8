/*
 * Checks that container members of a reflected class, read by name, come back as live Array and
 * DynamicObject views of the member itself rather than copies. The fixture gives a Shelf one value
 * in each container member, and each test changes either the member directly or the view, then
 * compares the other side. Writes by name replace a member's whole contents, elements that are
 * containers and static members give views too, and a view keeps its object alive. Every wrong
 * value must raise an rt::Error naming the member and leave the text from contents unchanged.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/Array.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

namespace viewtest {

// The smallest reflected object, used as the element of the Ref containers; its id is what
// contents prints for them.
class Item : public rt::Object {
    BRIM_CLASS(Item, rt::Object)
public:
    Item() = default;
    explicit Item(int n) : id(n) {}
    int id = 0;
};
// Registered under the name test.views.Item, which the expected error texts quote.
BRIM_REFLECT(Item, "test.views.Item") { r.field("id", &Item::id); }

// A member of every container kind a class may list, a read-only one, one of plain pointers, a
// getter that hands out a container of its own and a static.
class Shelf : public rt::Object {
    BRIM_CLASS(Shelf, rt::Object)
public:
    // Counts shelves constructed and not yet destroyed, so the lifetime test can see whether a
    // view still holds its shelf.
    static int alive;
    Shelf() { ++alive; }
    ~Shelf() override { --alive; }

    std::vector<double> weights;
    std::vector<rt::Ref<Item>> items;
    std::vector<std::vector<bool>> grid;
    // Fixed at four elements: the tests expect a push, or a write of any other length, to be
    // refused.
    std::array<bool, 4> flags{};
    rt::LinkedList<std::string> names;
    std::map<std::string, int> counts;
    std::map<int, std::vector<rt::Ref<Item>>> byLayer;
    std::vector<int> ledger;
    std::unordered_map<std::string, Item*> links;
    // Reached through getStatic and setStatic on the class, with no shelf needed.
    static std::vector<int> shared;

    // Returns a reference to items, so the shown property is a view of that same vector; it has no
    // setter, so a write of shown is refused.
    const std::vector<rt::Ref<Item>>& get_shown() const { return items; }
};
int Shelf::alive = 0;
std::vector<int> Shelf::shared;

// Only ledger is marked readOnly, yet the tests expect writes through links to be refused as well,
// while reads of both stay live.
BRIM_REFLECT(Shelf, "test.views.Shelf") {
    r.field("weights", &Shelf::weights)
        .field("items", &Shelf::items)
        .field("grid", &Shelf::grid)
        .field("flags", &Shelf::flags)
        .field("names", &Shelf::names)
        .field("counts", &Shelf::counts)
        .field("byLayer", &Shelf::byLayer)
        .field("ledger", &Shelf::ledger, rt::readOnly)
        .field("links", &Shelf::links)
        .property("shown", &Shelf::get_shown)
        .staticField("shared", &Shelf::shared)
        .constructor<>();
}

}  // namespace viewtest

using rt::Args;
using rt::Dynamic;
using viewtest::Item;
using viewtest::Shelf;

namespace {

// Helpers that wrap a new Array or DynamicObject in a Dynamic, used as the values for writes by
// name.
Dynamic array(Args values) { return Dynamic(rt::make<rt::Array>(std::move(values))); }
Dynamic object(std::initializer_list<std::pair<std::string, Dynamic>> fields) {
    return Dynamic(rt::make<rt::DynamicObject>(fields));
}
rt::Ref<rt::Array> arrayOf(const Dynamic& d) { return d.as<rt::Array>(); }
rt::Ref<rt::DynamicObject> objectOf(const Dynamic& d) { return d.as<rt::DynamicObject>(); }

// Everything a shelf holds, as text: what a refused change must leave as it was.
std::string contents(const Shelf& s) {
    std::string out;
    for (double w : s.weights) out += std::to_string(w) + ",";
    out += "|";
    for (const auto& i : s.items) out += std::to_string(i->id) + ",";
    out += "|";
    for (const auto& row : s.grid) {
        for (bool b : row) out += b ? "1" : "0";
        out += "/";
    }
    out += "|";
    for (bool b : s.flags) out += b ? "1" : "0";
    out += "|";
    for (const auto& n : s.names) out += n + ",";
    out += "|";
    for (const auto& [k, v] : s.counts) out += k + "=" + std::to_string(v) + ",";
    out += "|";
    // Only the size of each layer is recorded. After SetUp this gives
    // "1.500000,2.000000,|1,|01/1/|0000|a,|x=1,|3:1,|7,".
    for (const auto& [k, v] : s.byLayer) out += std::to_string(k) + ":" + std::to_string(v.size()) + ",";
    out += "|";
    for (int v : s.ledger) out += std::to_string(v) + ",";
    return out;
}

class ContainerViews : public ::testing::Test {
protected:
    // The field initializers run before SetUp, so d already wraps s when SetUp fills it.
    rt::Ref<Shelf> s = rt::make<Shelf>();
    Dynamic d{s};
    rt::Ref<Item> one = rt::make<Item>(1), two = rt::make<Item>(2);

    void SetUp() override {
        s->weights = {1.5, 2};
        s->items = {one};
        s->grid = {{false, true}, {true}};
        s->names.add("a");
        s->counts = {{"x", 1}};
        s->byLayer[3] = {one};
        s->ledger = {7};
        // A plain pointer; one outlives it because the fixture holds a Ref to it.
        s->links["one"] = one.get();
    }
};

}  // namespace

TEST_F(ContainerViews, AReadIsTheMemberItselfNotACopy) {
    auto weights = arrayOf(rt::getField(d, "weights"));
    auto counts = objectOf(rt::getProperty(d, "counts"));
    ASSERT_TRUE(weights && counts);

    // Changes made by the class show through a view read earlier...
    s->weights.push_back(4);
    s->counts["y"] = 2;
    // The view holds the member's own values converted to double, so the 2 and 4 read back as 2.0
    // and 4.0.
    EXPECT_EQ(weights->values(), (Args{1.5, 2.0, 4.0}));
    EXPECT_EQ(counts->get("y"), Dynamic(2));
    EXPECT_EQ(rt::fieldNames(Dynamic(counts)), (std::vector<std::string>{"x", "y"}));

    // ...and changes made through it reach the member, converted to its element type.
    weights->push(3);
    // weights is {1.5, 2, 4, 3} after the push; splice(0, 1) removes the 1.5 and leaves {2, 4, 3}.
    rt::callMethod(Dynamic(weights), "splice", {0, 1});
    EXPECT_EQ(s->weights, (std::vector<double>{2, 4, 3}));
    EXPECT_EQ(rt::getProperty(Dynamic(weights), "length"), Dynamic(3));
    rt::setProperty(Dynamic(counts), "z", 3);
    EXPECT_TRUE(counts->remove("x"));
    // x went by remove, which returned true for a key that existed, and z came from setProperty.
    EXPECT_EQ(s->counts, (std::map<std::string, int>{{"y", 2}, {"z", 3}}));

    arrayOf(rt::getField(d, "items"))->push(two);
    // Index 2 lies within the fixed length of 4, so this write is accepted.
    arrayOf(rt::getField(d, "flags"))->set(2, true);
    // Inserts at the front of the LinkedList, which now holds b then a.
    arrayOf(rt::getField(d, "names"))->insert(0, "b");
    EXPECT_EQ(s->items, (std::vector<rt::Ref<Item>>{one, two}));
    EXPECT_TRUE(s->flags[2]);
    EXPECT_EQ(*s->names.begin(), "b");
    EXPECT_EQ(s->names.length(), 2);

    // A read-only member still reads live.
    auto ledger = arrayOf(rt::getField(d, "ledger"));
    s->ledger.push_back(8);
    EXPECT_EQ(ledger->values(), (Args{7, 8}));
    EXPECT_EQ(objectOf(rt::getField(d, "links"))->get("one"), Dynamic(one));
}

TEST_F(ContainerViews, ElementsThatAreContainersAreViewsToo) {
    // grid[1] starts as {true}; set(1, true) at an index equal to the size appends, giving {true,
    // true}.
    auto row = arrayOf(arrayOf(rt::getField(d, "grid"))->get(1));
    ASSERT_TRUE(row);
    row->set(1, true);
    EXPECT_EQ(s->grid[1], (std::vector<bool>{true, true}));

    // Map keys by their text; only the text a key is written as finds it.
    auto byLayer = objectOf(rt::getField(d, "byLayer"));
    // Keys match only their exact text: "03", "+3", "3.0" and " 3" all fail to find the key 3.
    for (const char* absent : {"03", "+3", "3.0", " 3", "x", ""}) EXPECT_FALSE(byLayer->has(absent)) << absent;
    auto layer = arrayOf(byLayer->get("3"));
    ASSERT_TRUE(layer);
    layer->push(two);
    EXPECT_EQ(s->byLayer[3].size(), 2u);
    // "-2" parses as the int key -2 and creates that layer.
    byLayer->set("-2", array({two}));
    EXPECT_EQ(s->byLayer[-2], (std::vector<rt::Ref<Item>>{two}));

    // An element that has gone reads empty, and a change through it says so.
    s->grid.resize(1);
    s->byLayer.erase(3);
    EXPECT_EQ(row->size(), 0u);
    EXPECT_TRUE(layer->get(0).isNull());
    EXPECT_THROW(row->push(true), rt::Error);
    try {
        layer->push(one);
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        // The message names the element by its path within the member.
        EXPECT_EQ(e.text(), "test.views.Shelf.byLayer[3] no longer exists");
    }
}

TEST_F(ContainerViews, AWriteByNameReplacesTheContents) {
    rt::setField(d, "weights", array({1, 2.5}));
    // counts holds ints, so 2.9 is stored as 2, as the expectation further down shows.
    rt::setProperty(d, "counts", object({{"a", 1}, {"b", 2.9}}));
    rt::setField(d, "grid", array({array({true}), array({}), array({false, true})}));
    rt::setField(d, "flags", array({true, false, true, false}));
    rt::setField(d, "names", array({"p", "q"}));
    // Replaces the whole map, so the old key 3 is gone and only 7 remains.
    rt::setField(d, "byLayer", object({{"7", array({two, one})}}));
    EXPECT_EQ(s->weights, (std::vector<double>{1, 2.5}));
    EXPECT_EQ(s->counts, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(s->grid, (std::vector<std::vector<bool>>{{true}, {}, {false, true}}));
    EXPECT_EQ(s->flags, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(s->names.length(), 2);
    EXPECT_EQ(s->byLayer.size(), 1u);
    EXPECT_EQ(s->byLayer[7], (std::vector<rt::Ref<Item>>{two, one}));

    // A member written with a view of itself keeps what it holds.
    rt::setField(d, "byLayer", rt::getField(d, "byLayer"));
    rt::setField(d, "weights", rt::getField(d, "weights"));
    EXPECT_EQ(s->byLayer[7].size(), 2u);
    EXPECT_EQ(s->weights, (std::vector<double>{1, 2.5}));
    // And one written with a view of another member takes its values.
    rt::setField(d, "items", rt::getProperty(Dynamic(rt::getField(d, "byLayer")), "7"));
    EXPECT_EQ(s->items, (std::vector<rt::Ref<Item>>{two, one}));
}

TEST_F(ContainerViews, AWrongValueIsRefusedNamingTheMemberAndChangesNothing) {
    struct Case {
        std::function<void(const Dynamic&)> change;
        const char* error;
    };
    // A Shelf pushed where an Item is wanted, to test the element class check.
    const rt::Ref<Shelf> other = rt::make<Shelf>();
    const Case cases[] = {
        {[](const Dynamic& o) { rt::setField(o, "weights", array({1, "a"})); },
         "test.views.Shelf.weights: \"a\" is not a Float"},
        {[](const Dynamic& o) { rt::setField(o, "weights", 3); }, "test.views.Shelf.weights: 3 is not an Array"},
        {[](const Dynamic& o) { rt::setProperty(o, "weights", Dynamic()); },
         "test.views.Shelf.weights: null is not an Array"},
        {[](const Dynamic& o) { arrayOf(rt::getField(o, "weights"))->push(true); },
         "test.views.Shelf.weights: true is not a Float"},
        {[](const Dynamic& o) { rt::setField(o, "items", array({Dynamic(rt::make<Item>(9)), Dynamic()})); },
         "test.views.Shelf.items: null is not a test.views.Item"},
        {[&](const Dynamic& o) { arrayOf(rt::getField(o, "items"))->push(other); },
         "test.views.Shelf.items: a test.views.Shelf is not a test.views.Item"},
        {[](const Dynamic& o) { arrayOf(rt::getProperty(o, "shown"))->set(0, "one"); },
         "test.views.Shelf.shown: \"one\" is not a test.views.Item"},
        {[](const Dynamic& o) { rt::setField(o, "grid", array({array({true}), array({1})})); },
         "test.views.Shelf.grid: 1 is not a Bool"},
        {[](const Dynamic& o) { arrayOf(rt::getField(o, "flags"))->push(true); },
         "test.views.Shelf.flags has a fixed length of 4"},
        {[](const Dynamic& o) { rt::setField(o, "flags", array({true})); }, "test.views.Shelf.flags has a fixed length of 4"},
        {[](const Dynamic& o) { rt::setField(o, "counts", array({1})); }, "test.views.Shelf.counts: an Array is not an object"},
        {[](const Dynamic& o) { objectOf(rt::getField(o, "counts"))->set("x", "b"); },
         "test.views.Shelf.counts: \"b\" is not an Int"},
        {[](const Dynamic& o) { objectOf(rt::getField(o, "byLayer"))->set("x", array({})); },
         "test.views.Shelf.byLayer: the key \"x\" is not an Int"},
        {[](const Dynamic& o) { rt::setField(o, "byLayer", object({{"1", array({})}, {"1.5", array({})}})); },
         "test.views.Shelf.byLayer: the key \"1.5\" is not an Int"},
        {[](const Dynamic& o) { arrayOf(rt::getField(o, "ledger"))->push(1); }, "test.views.Shelf.ledger is read-only by name"},
        {[](const Dynamic& o) { arrayOf(rt::getField(o, "ledger"))->clear(); }, "test.views.Shelf.ledger is read-only by name"},
        {[](const Dynamic& o) { rt::setField(o, "ledger", array({})); }, "test.views.Shelf.ledger is read-only by name"},
        {[](const Dynamic& o) { objectOf(rt::getField(o, "links"))->remove("one"); },
         "test.views.Shelf.links is read-only by name"},
        {[](const Dynamic& o) { rt::setField(o, "links", object({})); }, "test.views.Shelf.links is read-only by name"},
        // A property without a setter.
        {[](const Dynamic& o) { rt::setProperty(o, "shown", array({})); }, "test.views.Shelf.shown is read-only by name"},
    };
    // Every case is compared with this one snapshot, so even a refused write that fails partway,
    // like {1, "a"} into weights, must leave the 1 out.
    const std::string before = contents(*s);
    for (const Case& c : cases) {
        try {
            c.change(d);
            ADD_FAILURE() << "no error, expected: " << c.error;
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), c.error);
        }
        EXPECT_EQ(contents(*s), before) << c.error;
    }
}

TEST_F(ContainerViews, AGetterOfTheContainerGivesItByNameAsAPropertyAndAsAMethod) {
    auto shown = arrayOf(rt::getProperty(d, "shown"));
    // The getter is reachable as the property shown, as the method get_shown and as the property
    // get_shown called as a function; all three are views of items.
    auto called = arrayOf(rt::callMethod(d, "get_shown"));
    auto bound = arrayOf(rt::getProperty(d, "get_shown").asFunction()());
    ASSERT_TRUE(shown && called && bound);
    shown->push(two);
    EXPECT_EQ(s->items.size(), 2u);
    EXPECT_EQ(called->size(), 2u);
    EXPECT_EQ(bound->get(1), Dynamic(two));
}

TEST(ContainerViewLifetime, AViewKeepsItsObjectAliveAndAStaticNeedsNone) {
    const int before = Shelf::alive;
    rt::Ref<rt::Array> weights;
    {
        auto shelf = rt::make<Shelf>();
        shelf->weights = {5};
        weights = arrayOf(rt::getField(Dynamic(shelf), "weights"));
    }
    // The shelf's own Ref has gone, yet the view still holds it, so one more shelf is alive.
    EXPECT_EQ(Shelf::alive, before + 1);
    EXPECT_EQ(weights->values(), (Args{5.0}));
    // Dropping the last view releases the shelf.
    weights = nullptr;
    EXPECT_EQ(Shelf::alive, before);

    Shelf::shared = {1};
    // A static view needs no instance; after setStatic replaces the vector, this earlier view
    // reads its 3 elements.
    auto shared = arrayOf(rt::getStatic(Shelf::staticClass(), "shared"));
    shared->push(2);
    rt::setStatic(Shelf::staticClass(), "shared", array({3, 4, 5}));
    EXPECT_EQ(Shelf::shared, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(shared->size(), 3u);
    // Cleared so that later tests start with an empty static.
    Shelf::shared.clear();
}

// A view reports the class name of a plain Array or DynamicObject and prints as one, for example
// "[1.5,2]" and "{ x : 1 }".
TEST_F(ContainerViews, ViewsAnswerAsArraysAndObjectsDo) {
    Dynamic weights = rt::getField(d, "weights");
    Dynamic counts = rt::getField(d, "counts");
    EXPECT_TRUE(rt::isArray(weights));
    EXPECT_EQ(weights.asObject()->className(), "Array");
    EXPECT_EQ(weights.toString(), "[1.5,2]");
    EXPECT_EQ(rt::callMethod(weights, "indexOf", {2}), Dynamic(1));
    EXPECT_EQ(counts.asObject()->className(), "DynamicObject");
    EXPECT_EQ(counts.toString(), "{ x : 1 }");
    EXPECT_TRUE(rt::hasField(counts, "x"));
    EXPECT_EQ(rt::getField(counts, "x"), Dynamic(1));
}
