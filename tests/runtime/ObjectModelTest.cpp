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

}  // namespace rttest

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
