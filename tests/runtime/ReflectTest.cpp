/*
 * Exercises name-based reflection on registered classes: fields and properties, methods and
 * statics with default arguments, member inheritance, private and computed members, creation from
 * argument arrays, the class registry, casts, anonymous objects and arrays. Sprite registers
 * members of every kind, Label inherits and redefines one, Bare lists no constructor, and Vault
 * exposes private state. The Reflect fixture builds one Sprite and wraps it in a Dynamic, so each
 * test reaches the same object both directly and by name.
 */
#include <gtest/gtest.h>

#include "rt/Array.h"
#include "rt/DynamicObject.h"
#include "rt/Enum.h"
#include "rt/Reflect.h"

namespace reftest {

// Members of every kind a class lists: plain fields, a property stored under another name,
// a property with same-named storage, read-only properties, methods with defaults, statics.
class Sprite : public rt::Object {
    BRIM_CLASS(Sprite, rt::Object)
public:
    double x = 0;
    // _layer is the storage behind the "layer" property. It is also listed as a field under its
    // own name, so a field write there skips set_layer.
    int _layer = 10;
    int size = 8;
    // These counters record setter runs, which lets the tests tell a property write (the setter
    // runs) from a field write (storage only).
    int layerSets = 0;
    int sizeSets = 0;
    const int id = 77;
    // Starts with all bits set, which reads back by name as Int -1 once seen as a signed 32-bit
    // value.
    uint32_t color = 0xFFFFFFFF;
    rt::Ref<Sprite> next;
    std::string name;

    int get_layer() const { return _layer; }
    int set_layer(int v) {
        ++layerSets;
        return _layer = v;
    }
    int get_size() const { return size; }
    int set_size(int v) {
        ++sizeSets;  // the side effect a field write must skip
        return size = v;
    }
    // A read-only property computed from size; the getter returns double, so size 5 reads as Float
    // 25.0.
    double get_area() const { return size * size; }

    std::string lastCall;
    // Joins its four ints with commas so the tests can see which arguments took a default.
    std::string setHitbox(int w, int h, int ox, int oy) {
        return lastCall = std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(ox) + "," + std::to_string(oy);
    }
    double scaled(double by, std::string label) {
        name = label;
        return x * by;
    }
    // Returns a new reference to this object, so a call by name gives back a Dynamic equal to the
    // one it was called on.
    rt::Ref<Sprite> init(double nx) {
        x = nx;
        return rt::Ref<Sprite>(this);
    }

    static int counter;
    static const std::string VERSION;
    static int mainRuns;
    static int _volume;
    static void main() { ++mainRuns; }
    static int get_volume() { return _volume; }
    // Clamps negatives to 0, so setting volume to -4 by name stores 0.
    static void set_volume(int v) { _volume = v < 0 ? 0 : v; }
    static int twice(int v, int by) { return v * by; }

    // Runs on the complete object after make and goes through set_layer, so layerSets rises by one
    // for each construction.
    void construct(double nx, int layer) {
        x = nx;
        set_layer(layer);
    }
};

int Sprite::counter = 0;
const std::string Sprite::VERSION = "2.2.0";
int Sprite::mainRuns = 0;
int Sprite::_volume = 1;

// Registration order is the order fieldNames reports. "size" names &Sprite::size as its storage so
// a field write can reach it, while "layer" has none and needs the separate "_layer" field. The
// brace lists give defaults for trailing parameters: setHitbox defaults h, ox and oy to 4, 0 and
// 0, and the constructor defaults to x 0.0 and layer 10.
BRIM_REFLECT(Sprite, "test.reflect.Sprite") {
    r.field("x", &Sprite::x)
        .property("layer", &Sprite::get_layer, &Sprite::set_layer)
        .field("_layer", &Sprite::_layer)
        .property("size", &Sprite::get_size, &Sprite::set_size, &Sprite::size)
        .property("area", &Sprite::get_area)
        .field("id", &Sprite::id)
        .field("color", &Sprite::color)
        .field("next", &Sprite::next)
        .field("name", &Sprite::name)
        .method("setHitbox", &Sprite::setHitbox, {4, 0, 0})
        .method("scaled", &Sprite::scaled, {2.0, "twice"})
        .method("init", &Sprite::init)
        .staticField("counter", &Sprite::counter)
        .staticField("VERSION", &Sprite::VERSION)
        .staticProperty("volume", &Sprite::get_volume, &Sprite::set_volume)
        .staticMethod("main", &Sprite::main)
        .staticMethod("twice", &Sprite::twice, {2})
        .constructor<double, int>({0.0, 10});
}

// Inherits Sprite's members and redefines one.
class Label : public Sprite {
    BRIM_CLASS(Label, Sprite)
public:
    std::string text = "hi";
    int get_layerTimesTwo() const { return _layer * 2; }
};

// This getter-only "layer" shadows Sprite's read-write property, so writing layer on a Label
// throws.
BRIM_REFLECT(Label, "test.reflect.Label") {
    r.field("text", &Label::text).property("layer", &Label::get_layerTimesTwo);
}

class Bare : public rt::Object {
    BRIM_CLASS(Bare, rt::Object)
};
// Lists no constructor, so createInstance on Bare gives an empty result.
BRIM_REFLECT(Bare, "test.reflect.Bare") {}

// Internal state kept private and still listed by name; a non-owning link; a computed snapshot.
class Vault : public rt::Object {
    BRIM_CLASS(Vault, rt::Object)
public:
    int get_level() const { return _level; }
    // Multiplies by ten, so a call through set_level (3 gives 30) can be told apart from a field
    // write to _level (2 stays 2).
    int set_level(int v) { return _level = v * 10; }
    void link(Vault* v) { _next = v; }

private:
    int _level = 1;
    Vault* _next = nullptr;
    std::vector<int> _history{4, 5};
    // Builds a fresh Array copy on every read, so callers get a snapshot rather than the vector
    // itself.
    rt::Ref<rt::Array> historyView() const {
        auto a = rt::make<rt::Array>();
        for (int h : _history) a->push(h);
        return a;
    }
};
// _next is a raw pointer and reads back as its object. Neither _next nor the computed _history
// gains a set_ or get_ member by name.
BRIM_REFLECT(Vault, "test.reflect.Vault") {
    r.field("_level", &Vault::_level)
        .field("_next", &Vault::_next)
        .computed("_history", &Vault::historyView)
        .property("level", &Vault::get_level, &Vault::set_level)
        .constructor<>();
}

}  // namespace reftest

using reftest::Sprite;
using rt::Dynamic;

// Members initialise before SetUp, so s is built by construct(0.0, 10), which calls set_layer
// once. SetUp then zeroes layerSets so each test counts from 0.
class Reflect : public ::testing::Test {
protected:
    rt::Ref<Sprite> s = rt::make<Sprite>(0.0, 10);
    Dynamic obj{s};
    void SetUp() override { s->layerSets = 0; }
};

TEST_F(Reflect, PropertyAccessRunsGetterAndSetter) {
    // setProperty goes through set_layer, so both _layer and the setter count change.
    rt::setProperty(obj, "layer", 3);
    EXPECT_EQ(s->_layer, 3);
    EXPECT_EQ(s->layerSets, 1);
    EXPECT_EQ(rt::getProperty(obj, "layer"), Dynamic(3));
    rt::setProperty(obj, "size", 5);
    EXPECT_EQ(s->sizeSets, 1);
    // area follows the new size: 5 * 5, returned as Float 25.0.
    EXPECT_EQ(rt::getProperty(obj, "area"), Dynamic(25.0));
}

TEST_F(Reflect, FieldWriteLeavesAPropertyStoredUnderAnotherNameUnchanged) {
    // No storage is named "layer", so this field write is dropped: _layer keeps its initial 10 and
    // no setter runs.
    rt::setField(obj, "layer", 3);
    EXPECT_EQ(s->_layer, 10);
    EXPECT_EQ(s->layerSets, 0);
    EXPECT_TRUE(rt::getField(obj, "layer").isNull());  // no storage of that name
    rt::setField(obj, "_layer", 4);                    // its storage is reachable under its own name
    EXPECT_EQ(s->_layer, 4);
    EXPECT_EQ(s->layerSets, 0);
}

TEST_F(Reflect, FieldWriteToSameNamedStorageSkipsTheSetter) {
    // size was registered with its storage, so the write lands directly in size and sizeSets stays
    // 0.
    rt::setField(obj, "size", 6);
    EXPECT_EQ(s->size, 6);
    EXPECT_EQ(s->sizeSets, 0);
    EXPECT_EQ(rt::getField(obj, "size"), Dynamic(6));
    rt::setField(obj, "x", 2.5);
    EXPECT_EQ(s->x, 2.5);
}

TEST_F(Reflect, ValuesAreConvertedToTheMembersType) {
    rt::setProperty(obj, "x", 7);  // an Int into a Float field
    EXPECT_EQ(s->x, 7.0);
    EXPECT_TRUE(rt::getProperty(obj, "x").isFloat());
    rt::setProperty(obj, "layer", 9.99);  // a Float into an Int property truncates
    EXPECT_EQ(s->_layer, 9);
    EXPECT_EQ(rt::getProperty(obj, "color"), Dynamic(-1));  // 0xFFFFFFFF as a 32-bit Int
    rt::setField(obj, "color", 4278190080.0);              // 0xFF000000 given as a Float
    EXPECT_EQ(s->color, 0xFF000000u);
    rt::setField(obj, "color", 0x00FF00);
    EXPECT_EQ(s->color, 0x00FF00u);
    auto other = rt::make<Sprite>(1.0, 1);
    rt::setField(obj, "next", other);
    EXPECT_EQ(s->next, other);
    // A value of the wrong kind for an object field clears the link to null rather than keeping
    // the old one.
    rt::setField(obj, "next", "not a sprite");
    EXPECT_FALSE(s->next);
    // Null written to a string field gives the empty string.
    rt::setField(obj, "name", Dynamic());
    EXPECT_EQ(s->name, "");
}

TEST_F(Reflect, AbsentMembersReadNullAndIgnoreWritesAndCalls) {
    EXPECT_TRUE(rt::getProperty(obj, "nothing").isNull());
    EXPECT_TRUE(rt::getField(obj, "nothing").isNull());
    rt::setProperty(obj, "nothing", 1);
    rt::setField(obj, "nothing", 1);
    // A call to an absent method gives null instead of throwing.
    EXPECT_TRUE(rt::callMethod(obj, "nothing", {1, 2}).isNull());
    EXPECT_FALSE(rt::hasField(obj, "nothing"));
    // Statics are not instance members.
    EXPECT_TRUE(rt::getProperty(obj, "counter").isNull());
}

TEST(ReflectValues, MembersOfNonObjectsAreAbsent) {
    // Null, numbers, booleans and strings have no members: reads give null, writes and calls do
    // nothing, and they list no fields.
    for (const Dynamic& v : {Dynamic(), Dynamic(3), Dynamic(2.5), Dynamic(true), Dynamic("text")}) {
        EXPECT_TRUE(rt::getProperty(v, "x").isNull());
        EXPECT_TRUE(rt::getField(v, "x").isNull());
        rt::setProperty(v, "x", 1);
        rt::setField(v, "x", 1);
        EXPECT_TRUE(rt::callMethod(v, "x").isNull());
        EXPECT_TRUE(rt::fieldNames(v).empty());
    }
}

TEST_F(Reflect, CallsByNameTakeDefaultsForMissingOrNullArguments) {
    struct Case {
        rt::Args args;
        const char* result;
    };
    const Case cases[] = {
        {{1, 2, 3, 5}, "1,2,3,5"},
        {{1}, "1,4,0,0"},                       // the trailing three take their defaults
        {{1, nullptr, 3, nullptr}, "1,4,3,0"},  // null takes the default too
        {{}, "0,4,0,0"},                        // no default: the type's zero
        {{1, 2, 3, 5, 9, 9}, "1,2,3,5"},        // extra arguments are ignored
        {{1.9, 2, 3, 5}, "1,2,3,5"},            // Float to Int truncates
    };
    // setHitbox returns a std::string, which comes back as a string Dynamic and is compared with
    // the expected text.
    for (const Case& c : cases) EXPECT_EQ(rt::callMethod(obj, "setHitbox", c.args), Dynamic(c.result));

    s->x = 3;
    // With no arguments both defaults apply, by = 2.0 and label "twice", so x = 3 gives 6.0.
    EXPECT_EQ(rt::callMethod(obj, "scaled"), Dynamic(6.0));
    EXPECT_EQ(s->name, "twice");
    // A null for by takes the default 2.0, while the label is given explicitly.
    EXPECT_EQ(rt::callMethod(obj, "scaled", {nullptr, "half"}), Dynamic(6.0));
    EXPECT_EQ(s->name, "half");
    EXPECT_EQ(rt::callMethod(obj, "init", {12.0}), obj);  // returns the object, as the game's bars do
}

TEST_F(Reflect, AMethodReadByNameIsABoundFunctionWithItsDefaults) {
    // Reading a method as a property yields a Function bound to this object that keeps the
    // registered defaults, so calling it with 7 alone fills in 4, 0 and 0.
    Dynamic f = rt::getProperty(obj, "setHitbox");
    ASSERT_TRUE(f.isFunction());
    EXPECT_EQ(f.asFunction()(7), Dynamic("7,4,0,0"));
    EXPECT_EQ(f, rt::getProperty(obj, "setHitbox"));  // a listener read twice is the same listener
    // getField finds the method as well and returns an equal bound function.
    EXPECT_EQ(rt::getField(obj, "setHitbox"), f);
}

TEST_F(Reflect, MembersAreFoundThroughTheParentAndRedefinedByTheChild) {
    auto label = rt::make<reftest::Label>();
    Dynamic l(label);
    // x is found through Label's parent, in Sprite's registration.
    rt::setProperty(l, "x", 4.0);
    EXPECT_EQ(label->x, 4.0);
    EXPECT_EQ(rt::getProperty(l, "text"), Dynamic("hi"));
    EXPECT_EQ(rt::getProperty(l, "layer"), Dynamic(20));  // the child's getter
    EXPECT_THROW(rt::setProperty(l, "layer", 1), rt::Error);  // the child's version has no setter
    // The failed write leaves the storage untouched.
    EXPECT_EQ(label->_layer, 10);
    EXPECT_EQ(rt::callMethod(l, "setHitbox", {1, 1, 1, 1}), Dynamic("1,1,1,1"));
    // Fields are the members with storage: not methods, not properties stored elsewhere.
    EXPECT_EQ(rt::fieldNames(l), (std::vector<std::string>{"x", "_layer", "size", "id", "color", "next", "name", "text"}));
}

TEST(ReflectPrivate, PrivateMembersLinksAndAccessorsByName) {
    auto v = rt::make<reftest::Vault>();
    auto other = rt::make<reftest::Vault>();
    Dynamic d(v);
    EXPECT_EQ(rt::getField(d, "_level"), Dynamic(1));
    // The field write stores 2 directly and bypasses set_level's times ten.
    rt::setField(d, "_level", 2);
    EXPECT_EQ(v->get_level(), 2);

    // A property's getter and setter are methods by name without a second listing.
    EXPECT_EQ(rt::callMethod(d, "set_level", {3}), Dynamic(30));
    EXPECT_EQ(rt::callMethod(d, "get_level"), Dynamic(30));
    EXPECT_TRUE(rt::getProperty(d, "get_level").isFunction());

    // A link reads as its object; a write by name, which could leave it dangling, is refused.
    EXPECT_TRUE(rt::getProperty(d, "_next").isNull());
    v->link(other.get());
    // The raw pointer comes back as an object reference to the same address.
    EXPECT_EQ(rt::getField(d, "_next").asObject().get(), other.get());

    // A computed member is read-only and brings no get_ method of its own.
    auto history = rt::getProperty(d, "_history").as<rt::Array>();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->values(), (std::vector<Dynamic>{4, 5}));
    EXPECT_FALSE(rt::hasField(d, "get__history"));
    EXPECT_FALSE(rt::hasField(d, "set__next"));
}

TEST(ReflectStatics, StaticsByName) {
    const rt::ClassInfo& cls = Sprite::staticClass();
    // Static names come in registration order, and a static property adds its get_ and set_
    // accessors right after its own name.
    EXPECT_EQ(cls.staticFieldNames(),
              (std::vector<std::string>{"counter", "VERSION", "volume", "get_volume", "set_volume", "main", "twice"}));

    // Find "main" among the static field names and call it by name with no arguments.
    auto names = cls.staticFieldNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "main"), names.end());
    const int runs = Sprite::mainRuns;
    rt::callStatic(cls, "main");
    EXPECT_EQ(Sprite::mainRuns, runs + 1);

    // A static field write goes straight into the C++ static.
    rt::setStatic(cls, "counter", 5);
    EXPECT_EQ(Sprite::counter, 5);
    EXPECT_EQ(rt::getStatic(cls, "counter"), Dynamic(5));
    EXPECT_EQ(rt::getStatic(cls, "VERSION"), Dynamic("2.2.0"));

    rt::setStatic(cls, "volume", -4);  // through the setter
    EXPECT_EQ(Sprite::_volume, 0);
    // Writing the static directly shows that getStatic reads the live value rather than a stored
    // copy.
    Sprite::_volume = 3;
    EXPECT_EQ(rt::getStatic(cls, "volume"), Dynamic(3));

    // twice defaults its second parameter to 2, so 5 gives 10, while an explicit 3 gives 15.
    EXPECT_EQ(rt::callStatic(cls, "twice", {5}), Dynamic(10));
    EXPECT_EQ(rt::callStatic(cls, "twice", {5, 3}), Dynamic(15));
    // A static read by name is a Function that keeps its defaults: 6 * 2 = 12.
    EXPECT_EQ(rt::getStatic(cls, "twice").asFunction()(6), Dynamic(12));

    EXPECT_TRUE(rt::getStatic(cls, "nothing").isNull());
    rt::setStatic(cls, "nothing", 1);
    EXPECT_TRUE(rt::callStatic(cls, "nothing").isNull());
    EXPECT_TRUE(rt::getStatic(reftest::Label::staticClass(), "counter").isNull());  // statics are not inherited
}

TEST(ReflectCreate, CreateInstanceFromAnArgumentArray) {
    // findClass looks a class up by its registered name and returns a pointer, which is null for
    // an unknown name.
    const rt::ClassInfo& cls = *rt::findClass("test.reflect.Sprite");
    // The arguments map onto constructor<double, int>, and then construct(2.5, 3) runs; an empty
    // array takes both defaults, 0.0 and 10.
    auto a = rt::cast<Sprite>(rt::createInstance(cls, {2.5, 3}));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->x, 2.5);
    EXPECT_EQ(a->_layer, 3);
    EXPECT_EQ(a->layerSets, 1);  // construct ran on the complete object
    auto b = rt::cast<Sprite>(rt::createInstance(cls, {}));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 0.0);
    EXPECT_EQ(b->_layer, 10);
    // Only b holds the created object, so its count is 1.
    EXPECT_EQ(b->refCount(), 1);
    // A class that lists no constructor cannot be created by name.
    EXPECT_FALSE(rt::createInstance(reftest::Bare::staticClass(), {}));
}

TEST(ReflectRegistry, NamesAndInstanceOf) {
    auto label = rt::make<reftest::Label>();
    EXPECT_EQ(label->className(), "test.reflect.Label");
    // findClass returns the same ClassInfo object as staticClass, so classes can be compared by
    // address.
    EXPECT_EQ(rt::findClass("test.reflect.Label"), &reftest::Label::staticClass());
    EXPECT_EQ(reftest::Label::staticClass().parent(), &Sprite::staticClass());
    EXPECT_TRUE(label->isInstanceOf(Sprite::staticClass()));
    EXPECT_TRUE(label->isInstanceOf(rt::Object::staticClass()));
    EXPECT_FALSE(rt::make<Sprite>(0.0, 0)->isInstanceOf(reftest::Label::staticClass()));
    EXPECT_EQ(rt::findClass("test.reflect.Nothing"), nullptr);
}

TEST(ReflectCast, FailedCastRaisesInvalidCast) {
    rt::Ref<rt::Object> sprite = rt::make<Sprite>(0.0, 0);
    EXPECT_EQ(rt::cast<Sprite>(sprite).get(), sprite.get());
    EXPECT_FALSE(rt::cast<reftest::Label>(rt::Ref<rt::Object>()));  // null passes as null
    try {
        // Casting to a subclass the object is not an instance of throws an rt::Error whose value
        // is the same text as a string Dynamic.
        rt::cast<reftest::Label>(sprite);
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.text(), "Invalid Cast");
        EXPECT_EQ(e.value(), Dynamic("Invalid Cast"));
    }
}

TEST(ReflectAnonymous, FieldsKeepTheirOrderAndCanBeDeleted) {
    // The initializer list sets the initial field order, x then y.
    auto o = rt::make<rt::DynamicObject>(std::initializer_list<std::pair<std::string, Dynamic>>{{"x", 10}, {"y", 20}});
    Dynamic v(o);
    // A field added by name goes to the end of the order.
    rt::setField(v, "delay", 0.5);
    rt::setProperty(v, "y", 21);  // an existing field keeps its place
    EXPECT_EQ(rt::fieldNames(v), (std::vector<std::string>{"x", "y", "delay"}));
    EXPECT_TRUE(rt::hasField(v, "delay"));
    EXPECT_EQ(rt::getField(v, "delay"), Dynamic(0.5));
    // remove reports whether the field existed, so a second remove of the same name returns false.
    EXPECT_TRUE(o->remove("delay"));
    EXPECT_FALSE(o->remove("delay"));
    EXPECT_FALSE(rt::hasField(v, "delay"));
    EXPECT_TRUE(rt::getProperty(v, "delay").isNull());
    EXPECT_EQ(rt::fieldNames(v), (std::vector<std::string>{"x", "y"}));
    // The text form lists the fields in order as name : value pairs inside braces.
    EXPECT_EQ(o->toString(), "{ x : 10, y : 21 }");

    int called = 0;
    // A Function stored as a field value can be called by name through callMethod.
    o->set("onDone", rt::Function::of([&](const rt::Args& a) {
        called = a.at(0).asInt();
        return Dynamic();
    }));
    rt::callMethod(v, "onDone", {4});
    EXPECT_EQ(called, 4);
    EXPECT_TRUE(rt::callMethod(v, "x").isNull());  // not a function: nothing happens
}

TEST(ReflectArray, ArrayMembersByName) {
    auto a = rt::make<rt::Array>(rt::Args{1, 2.0, "three", nullptr});
    Dynamic v(a);
    // length can be read by name on an Array and gives an Int.
    EXPECT_EQ(rt::getProperty(v, "length"), Dynamic(4));
    EXPECT_EQ(a->indexOf(2), 1);  // value equality: Int 2 finds Float 2.0
    EXPECT_EQ(a->indexOf("three"), 2);
    EXPECT_EQ(a->indexOf(Dynamic()), 3);
    EXPECT_EQ(a->indexOf(5), -1);
    // Clearing an array as code by name does: splice(0, length).
    auto removed = rt::callMethod(v, "splice", {0, rt::getProperty(v, "length")}).as<rt::Array>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->size(), 4u);
    EXPECT_TRUE(a->empty());
}

TEST(ReflectArray, SpliceClampsItsRange) {
    struct Case {
        int pos, count;
        const char* removed;
        const char* left;
    };
    // Negative positions count from the end and clamp at 0, so -2 starts at the value 4 and -9 at
    // the value 1. A negative count, or a start past the end, removes nothing.
    const Case cases[] = {
        {1, 2, "[2,3]", "[1,4,5]"}, {-2, 5, "[4,5]", "[1,2,3]"}, {3, -1, "[]", "[1,2,3,4,5]"},
        {9, 1, "[]", "[1,2,3,4,5]"}, {-9, 1, "[1]", "[2,3,4,5]"},
    };
    for (const Case& c : cases) {
        auto a = rt::make<rt::Array>(rt::Args{1, 2, 3, 4, 5});
        EXPECT_EQ(a->splice(c.pos, c.count)->toString(), c.removed);
        EXPECT_EQ(a->toString(), c.left);
    }
}

namespace reftest {
class Colour : public rt::EnumValue {
    BRIM_CLASS(Colour, rt::EnumValue)
public:
    static const rt::Ref<Colour>& Red() { return rt::enumValue<Colour>(0, "Red"); }
};
// Registers a single enum value so the classification table can check that enum values do not
// count as objects.
BRIM_REFLECT(Colour, "test.reflect.Colour") { r.enumValue("Red", &Colour::Red); }
}  // namespace reftest

TEST(ReflectValues, ObjectClassification) {
    struct Case {
        Dynamic v;
        bool object, array;
    };
    // Strings count as object values while functions and enum values do not, and only an Array
    // counts as an array.
    const Case cases[] = {
        {Dynamic(), false, false},
        {Dynamic(1), false, false},
        {Dynamic(1.5), false, false},
        {Dynamic(true), false, false},
        {Dynamic(rt::Function::of([](const rt::Args&) { return Dynamic(); })), false, false},
        {Dynamic(reftest::Colour::Red()), false, false},
        {Dynamic("text"), true, false},
        {Dynamic(rt::make<Sprite>(0.0, 0)), true, false},
        {Dynamic(rt::make<rt::DynamicObject>()), true, false},
        {Dynamic(rt::make<rt::Array>()), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::isObjectValue(c.v), c.object) << c.v.toString();
        EXPECT_EQ(rt::isArray(c.v), c.array) << c.v.toString();
    }
}
