/*
 * Checks the runtime's variant value type and its function wrapper through gtest cases: text form,
 * Int and Float tagging, numeric conversion with truncation and saturation, equality by value
 * versus by identity, typed object access, and how bound methods, closures and variadic functions
 * compare and call. A small reflected Box class supplies an object with a text form, a call
 * counter and a two-argument method. The table-driven tests loop over Case arrays, so a new case
 * is just a new row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

#include "rt/Array.h"
#include "rt/Reflect.h"

namespace dyntest {

// Box's toString gives the "Box<value>" text the TextForm table expects, and hits counts calls so
// the Function tests can see whether a bound method actually ran.
class Box : public rt::Object {
    BRIM_CLASS(Box, rt::Object)
public:
    int value = 0;
    int hits = 0;
    void hit() { ++hits; }
    void other() {}
    int add(int a, int b) { return a + b; }
    std::string toString() const override { return "Box" + std::to_string(value); }
};

// Only value and hit are listed here; the Function tests bind add and other directly by member
// pointer.
BRIM_REFLECT(Box, "test.dyn.Box") { r.field("value", &Box::value).method("hit", &Box::hit); }

}  // namespace dyntest

using dyntest::Box;
using rt::Dynamic;

TEST(Dynamic, TextForm) {
    auto box = rt::make<Box>();
    box->value = 4;
    struct Case {
        Dynamic in;
        const char* out;
    };
    // An empty Ref<Box> prints null like a missing value, and a whole double drops its fraction
    // (3.0 gives "3"). Arrays print their elements comma-separated in brackets with no spaces and
    // strings unquoted.
    const Case cases[] = {
        {Dynamic(), "null"},
        {Dynamic(nullptr), "null"},
        {Dynamic(rt::Ref<Box>()), "null"},
        {Dynamic(true), "true"},
        {Dynamic(false), "false"},
        {Dynamic(-12), "-12"},
        {Dynamic(3.0), "3"},
        {Dynamic(0.25), "0.25"},
        {Dynamic("text"), "text"},
        {Dynamic(box), "Box4"},
        {Dynamic(rt::make<rt::Array>(rt::Args{1, 2.5, "a", nullptr})), "[1,2.5,a,null]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.in.toString(), c.out);
    // Concatenation with a string works from either side and uses the same text as toString.
    EXPECT_EQ("score: " + Dynamic(), "score: null");
    EXPECT_EQ(Dynamic(1.5) + std::string("s"), "1.5s");
}

TEST(Dynamic, IntAndFloatStayDistinct) {
    // The tag follows the C++ type, not the value: a char is stored as Int, while a float becomes
    // Float.
    EXPECT_TRUE(Dynamic(3).isInt());
    EXPECT_TRUE(Dynamic(3.0).isFloat());
    EXPECT_TRUE(Dynamic(2.5f).isFloat());
    EXPECT_TRUE(Dynamic('a').isInt());
}

TEST(Dynamic, NumberConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // asInt truncates toward zero (3.9 gives 3, -3.9 gives -3), maps NaN to 0 and saturates, so
    // 1e12 becomes INT32_MAX rather than wrapping.
    EXPECT_EQ(Dynamic(3.9).asInt(), 3);
    EXPECT_EQ(Dynamic(-3.9).asInt(), -3);
    EXPECT_EQ(Dynamic(nan).asInt(), 0);
    EXPECT_EQ(Dynamic(1e12).asInt(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Dynamic(7).asFloat(), 7.0);
    EXPECT_EQ(Dynamic(true).asInt(), 1);
    // Absent and non-numeric values read as 0.
    EXPECT_EQ(Dynamic().asFloat(), 0.0);
    // No parsing happens: a numeric-looking string still reads as 0, and asString of a number is
    // empty rather than its text.
    EXPECT_EQ(Dynamic("12").asInt(), 0);
    EXPECT_EQ(Dynamic(rt::make<Box>()).asFloat(), 0.0);
    EXPECT_EQ(Dynamic(5).asString(), "");
    EXPECT_FALSE(Dynamic().asBool());
    EXPECT_FALSE(Dynamic(0.0).asBool());
    // asBool is false for null and for zero but true for any string, even an empty one.
    EXPECT_TRUE(Dynamic("").asBool());
}

TEST(Dynamic, EqualityIsByValueForNumbersAndStringsAndByIdentityOtherwise) {
    auto a = rt::make<Box>();
    auto b = rt::make<Box>();  // same contents, other object
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Dynamic x, y;
        bool equal;
    };
    // Int and Float compare by numeric value, but Bool never equals Int 1 and a string never
    // equals a number. NaN is unequal to itself, and null equals only null.
    const Case cases[] = {
        {1, 1, true},
        {1, 1.0, true},
        {1, 1.5, false},
        {0.1 + 0.2, 0.3, false},
        {nan, nan, false},
        {"ab", std::string("ab"), true},
        {"ab", "abc", false},
        {"1", 1, false},
        {true, 1, false},
        {true, true, true},
        {Dynamic(), Dynamic(), true},
        {Dynamic(), 0, false},
        {Dynamic(), "", false},
        {a, a, true},
        {a, b, false},
        {a, Dynamic(), false},
    };
    for (const Case& c : cases) {
        // Each pair is checked in both orders so that equality must be symmetric.
        EXPECT_EQ(c.x == c.y, c.equal) << c.x.toString() << " == " << c.y.toString();
        EXPECT_EQ(c.y == c.x, c.equal) << c.y.toString() << " == " << c.x.toString();
    }
}

TEST(Dynamic, ObjectsByType) {
    auto box = rt::make<Box>();
    Dynamic v(box);
    // is<T> follows the class chain upward, so a Box is also an Object; as<T> gives an empty Ref
    // on a mismatch or a non-object instead of throwing.
    EXPECT_TRUE(v.is<Box>());
    EXPECT_TRUE(v.is<rt::Object>());
    EXPECT_FALSE(v.is<rt::Array>());
    EXPECT_EQ(v.as<Box>(), box);
    EXPECT_FALSE(v.as<rt::Array>());
    EXPECT_FALSE(Dynamic(3).as<Box>());
}

TEST(Function, BoundMethodsOfOneObjectAndMethodCompareEqual) {
    auto a = rt::make<Box>();
    auto b = rt::make<Box>();
    auto f = rt::Function::bind(a.get(), &Box::hit);
    // Two separate binds compare equal when both the object and the method match.
    EXPECT_EQ(f, rt::Function::bind(a.get(), &Box::hit));
    EXPECT_FALSE(f == rt::Function::bind(b.get(), &Box::hit));
    EXPECT_FALSE(f == rt::Function::bind(a.get(), &Box::other));
    EXPECT_EQ(Dynamic(f), Dynamic(rt::Function::bind(a.get(), &Box::hit)));
    f();
    // Calling through operator() and through call with an empty argument list both run the method,
    // so hits reaches 2.
    f.call({});
    EXPECT_EQ(a->hits, 2);
    // The ints pass in as Dynamic and the int result comes back as a Dynamic: 2 + 3 = 5.
    EXPECT_EQ(rt::Function::bind(a.get(), &Box::add)(2, 3).asInt(), 5);
}

TEST(Function, BindingOfANewObjectAtAFreedObjectsAddressIsAnotherListener) {
    // Placement new reuses the same storage, so the second Box has the first one's address; the
    // address alone must not make the two bindings equal.
    alignas(Box) unsigned char storage[sizeof(Box)];
    Box* first = new (storage) Box();
    rt::Function stale = rt::Function::bind(first, &Box::hit);
    first->~Box();
    Box* second = new (storage) Box();
    rt::Function fresh = rt::Function::bind(second, &Box::hit);
    EXPECT_FALSE(stale == fresh);
    stale();  // the first object is gone: nothing runs
    EXPECT_EQ(second->hits, 0);
    fresh();
    EXPECT_EQ(second->hits, 1);
    // A placement-new object needs this explicit destructor call; the storage itself lives on the
    // stack.
    second->~Box();
}

TEST(Function, ClosuresAreTheirOwnIdentity) {
    // Two lambdas with identical bodies are still different functions; only copies of one Function
    // compare equal.
    auto f = rt::Function::of([](const rt::Args& a) { return Dynamic(int(a.size())); });
    auto g = rt::Function::of([](const rt::Args& a) { return Dynamic(int(a.size())); });
    rt::Function copy = f;
    EXPECT_EQ(f, copy);
    EXPECT_FALSE(f == g);
    // A non-variadic closure still receives every argument in its Args, so the size here is 3.
    EXPECT_EQ(f(1, "two", 3.0).asInt(), 3);
    EXPECT_FALSE(f.isVariadic());
}

TEST(Function, VariadicReceivesAllArgumentsAsOneArray) {
    rt::Args seen;
    auto log = rt::Function::variadic([&](const rt::Args& a) {
        seen = a;
        return Dynamic();
    });
    EXPECT_TRUE(log.isVariadic());
    // A null among the arguments stays as a null entry rather than being dropped.
    log("a", 1, nullptr, 2.5);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], Dynamic("a"));
    EXPECT_TRUE(seen[2].isNull());
    // A call with no arguments passes an empty Args, which replaces the earlier contents of seen.
    log();
    EXPECT_TRUE(seen.empty());
}

TEST(Function, NullFunctionCallsGiveNull) {
    rt::Function none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none(1).isNull());
    // Wrapping an empty Function in a Dynamic gives null rather than a function value.
    EXPECT_TRUE(Dynamic(none).isNull());
    // Binding a method to a null object yields an empty Function.
    EXPECT_FALSE(rt::Function::bind(static_cast<Box*>(nullptr), &Box::hit));
}
