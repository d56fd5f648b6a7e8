/*
 * Checks reflected enum classes. Each value is a shared singleton with an index and a "Class.Name"
 * text form. The registered values can be listed in index order or looked up by name as statics.
 * createEnum builds a value by name and rejects unknown names and unexpected arguments with
 * rt::Error texts.
 */
#include <gtest/gtest.h>

#include "rt/Enum.h"

namespace enumtest {

class TweenType : public rt::EnumValue {
    BRIM_CLASS(TweenType, rt::EnumValue)
public:
    static const rt::Ref<TweenType>& Persist() { return rt::enumValue<TweenType>(0, "Persist"); }
    static const rt::Ref<TweenType>& Looping() { return rt::enumValue<TweenType>(1, "Looping"); }
    static const rt::Ref<TweenType>& OneShot() { return rt::enumValue<TweenType>(2, "OneShot"); }
    static int helper() { return 1; }
};

// The values are registered out of index order, and a plain static method is mixed in. This lets
// the tests show that listing sorts by index and that creation by name rejects statics that are
// not values.
BRIM_REFLECT(TweenType, "test.enums.TweenType") {
    r.enumValue("OneShot", &TweenType::OneShot)
        .enumValue("Persist", &TweenType::Persist)
        .enumValue("Looping", &TweenType::Looping)
        .staticMethod("helper", &TweenType::helper);
}

}  // namespace enumtest

using enumtest::TweenType;

TEST(Enum, ValuesAreSingletonsWithIndexAndTextForm) {
    // Repeated calls return the same object, so enum values compare equal by pointer and by
    // identity through Dynamic.
    EXPECT_EQ(TweenType::OneShot().get(), TweenType::OneShot().get());
    EXPECT_EQ(TweenType::Persist()->index(), 0);
    EXPECT_EQ(TweenType::OneShot()->index(), 2);
    EXPECT_EQ(TweenType::OneShot()->toString(), "TweenType.OneShot");
    EXPECT_EQ(rt::Dynamic(TweenType::Looping()).toString(), "TweenType.Looping");
    EXPECT_EQ(rt::Dynamic(TweenType::Looping()), rt::Dynamic(TweenType::Looping()));
    EXPECT_FALSE(rt::Dynamic(TweenType::Looping()) == rt::Dynamic(TweenType::Persist()));
    EXPECT_TRUE(TweenType::OneShot()->isInstanceOf(rt::EnumValue::staticClass()));
}

TEST(Enum, ValuesByNameAndInIndexOrder) {
    const rt::ClassInfo& cls = TweenType::staticClass();
    EXPECT_EQ(rt::getStatic(cls, "Looping"), rt::Dynamic(TweenType::Looping()));
    // enumValues orders by index, not by registration: Persist (0) comes first and OneShot (2)
    // last.
    auto all = rt::enumValues(cls);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], TweenType::Persist());
    EXPECT_EQ(all[2], TweenType::OneShot());
}

TEST(Enum, CreationByName) {
    const rt::ClassInfo& cls = TweenType::staticClass();
    EXPECT_EQ(rt::createEnum(cls, "OneShot"), TweenType::OneShot());
    struct Case {
        const char* name;
        rt::Args args;
        const char* error;
    };
    // Names match case-sensitively. These values take no arguments, so any argument, even a null
    // one, fails with the arg-count text.
    const Case cases[] = {
        {"Bogus", {}, "Invalid constructor"},
        {"oneshot", {}, "Invalid constructor"},
        {"helper", {}, "Invalid constructor"},  // a static that is not a value
        {"", {}, "Invalid constructor"},
        {"Bogus", {1}, "Invalid constructor"},  // the name is checked first
        {"OneShot", {1}, "Invalid Arg Count"},
        {"Persist", {rt::Dynamic()}, "Invalid Arg Count"},
    };
    for (const Case& c : cases) {
        try {
            rt::createEnum(cls, c.name, c.args);
            // This line is reached only if createEnum returned normally, which counts as a failure
            // for every case here.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), c.error) << c.name;
        }
    }
}
