#include <gtest/gtest.h>

#include "rt/Array.h"
#include "rt/DynamicObject.h"
#include "rt/Enum.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

namespace rttest {

// Three levels whose base construction calls a virtual operation.
class Base : public rt::Object {
    BRIM_CLASS(Base, rt::Object)
public:
    std::vector<std::string> calls;
    int layer = 0;
    int get() const { return layer; }
    void construct() { set_layer(10); }
    virtual void set_layer(int v) {
        calls.push_back("Base");
        layer = v;
    }
};

class Middle : public Base {
    BRIM_CLASS(Middle, Base)
public:
    int ready = 0;
    void construct(int r) {
        ready = r;  // state the override needs, set before the base construction
        Base::construct();
    }
    void set_layer(int v) override {
        calls.push_back("Middle" + std::to_string(ready));
        layer = v * 2;
    }
};

class Leaf : public Middle {
    BRIM_CLASS(Leaf, Middle)
public:
    void set_layer(int v) override {
        calls.push_back("Leaf" + std::to_string(ready));
        layer = v * 3;
    }
};

BRIM_REFLECT(Base, "test.Base") {
    r.property("layer", &Base::get, &Base::set_layer).method("get", &Base::get);
}
BRIM_REFLECT(Middle, "test.Middle") {}
BRIM_REFLECT(Leaf, "test.Leaf") { r.constructor<int>({5}); }

// Which way `make` builds an object: its `construct` or its own C++ constructor, never both
// (the class would not compile; tests/compile/ checks that).
class Scaled : public rt::Object {
    BRIM_CLASS(Scaled, rt::Object)
public:
    double scale = 0;
    void construct(double s) { scale = s; }
};
class ScaledTwice : public Scaled {
    BRIM_CLASS(ScaledTwice, Scaled)
public:
    void construct(double s) { Scaled::construct(s * 2); }
};
class Sized : public rt::Object {
    BRIM_CLASS(Sized, rt::Object)
public:
    explicit Sized(double s) : size(s) {}
    double size;
};
class ScaledSized : public Scaled {  // construct(double) is inherited: this one is the mistake
    BRIM_CLASS(ScaledSized, Scaled)
public:
    ScaledSized() = default;
    explicit ScaledSized(double s) : own(s) {}
    double own = 0;
};

BRIM_REFLECT(Scaled, "test.Scaled") {}
BRIM_REFLECT(ScaledTwice, "test.ScaledTwice") {}
BRIM_REFLECT(Sized, "test.Sized") {}
BRIM_REFLECT(ScaledSized, "test.ScaledSized") {}

static_assert(rt::makesByConstruct<Scaled, double> && !rt::makesByConstructor<Scaled, double>);
static_assert(rt::makesByConstruct<ScaledTwice, double> && !rt::makesByConstructor<ScaledTwice, double>);
static_assert(!rt::makesByConstruct<Sized, double> && rt::makesByConstructor<Sized, double>);
static_assert(rt::makesByConstruct<ScaledSized, double> && rt::makesByConstructor<ScaledSized, double>,
              "both match: make<ScaledSized>(double) must not compile");
static_assert(rt::makesByConstruct<Base> && rt::makesByConstructor<Base>, "the default constructor always runs");

}  // namespace rttest

TEST(ObjectModel, MakeUsesConstructOrTheConstructor) {
    EXPECT_EQ(rt::make<rttest::Scaled>(1.5)->scale, 1.5);
    EXPECT_EQ(rt::make<rttest::ScaledTwice>(1.5)->scale, 3.0);  // the subclass's own construct
    EXPECT_EQ(rt::make<rttest::Sized>(4.0)->size, 4.0);
    auto zero = rt::make<rttest::ScaledSized>();  // no arguments: the default constructor, then nothing
    EXPECT_EQ(zero->own, 0);
    EXPECT_EQ(zero->scale, 0);
}

TEST(ObjectModel, DerivedOverrideRunsFromBaseConstruction) {
    auto leaf = rt::make<rttest::Leaf>(7);
    EXPECT_EQ(leaf->calls, std::vector<std::string>{"Leaf7"});
    EXPECT_EQ(leaf->layer, 30);
    EXPECT_EQ(leaf->className(), "test.Leaf");
    EXPECT_TRUE(leaf->isInstanceOf(rttest::Base::staticClass()));
}

TEST(ObjectModel, ReflectiveCreationReachesTheOverrideToo) {
    auto made = rt::cast<rttest::Leaf>(rt::createInstance(rttest::Leaf::staticClass(), {}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->calls, std::vector<std::string>{"Leaf5"});  // the default reached Middle's state
    EXPECT_EQ(rt::getProperty(rt::Dynamic(made), "layer"), rt::Dynamic(30));
    rt::setProperty(rt::Dynamic(made), "layer", 2);  // the property's setter is virtual too
    EXPECT_EQ(made->layer, 6);
}
