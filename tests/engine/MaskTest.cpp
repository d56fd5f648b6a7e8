#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"
#include "rt/Array.h"

using com::brimlet::Entity;
using com::brimlet::Mask;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Masklist;

namespace masktest {

std::vector<std::string> calls;

// Stands for a box mask: files a test against plain masks and against its own class.
class Boxy : public Mask {
    BRIM_CLASS(Boxy, Mask)
public:
    void construct() {
        Mask::construct();
        addCheck("masktest.Boxy", &Boxy::collideBoxy);
    }
    bool collideMask(const rt::Ref<Mask>& other) override {
        calls.push_back("Boxy.collideMask");
        return Mask::collideMask(other);
    }
    bool collideBoxy(const rt::Ref<Boxy>&) {
        calls.push_back("Boxy.collideBoxy");
        return true;
    }
};
BRIM_REFLECT(Boxy, "masktest.Boxy") {}

// Knows Boxy but answers false; Boxy's own test against it would never be reached.
class Shy : public Mask {
    BRIM_CLASS(Shy, Mask)
public:
    void construct() {
        Mask::construct();
        addCheck("masktest.Boxy", &Shy::collideBoxy);
    }
    bool collideBoxy(const rt::Ref<Boxy>&) {
        calls.push_back("Shy.collideBoxy");
        return false;
    }
};
BRIM_REFLECT(Shy, "masktest.Shy") {}

// A class no table knows.
class Stranger : public Mask {
    BRIM_CLASS(Stranger, Mask)
protected:
    const CheckTable& classChecks() const override {
        static const CheckTable none;
        return none;
    }
};
BRIM_REFLECT(Stranger, "masktest.Stranger") {}


}  // namespace masktest

namespace {

using masktest::Boxy;
using masktest::calls;
using masktest::Shy;
using masktest::Stranger;

class MaskTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        calls.clear();
    }
    template <class M = Mask>
    rt::Ref<M> on(double x, double y, int w = 10, int h = 10) {
        auto e = rt::make<Entity>(x, y);
        e->setHitbox(w, h);
        auto m = rt::make<M>();
        e->set_mask(m);
        entities.push_back(e);
        return m;
    }
    std::vector<rt::Ref<Entity>> entities;
};

TEST_F(MaskTest, PlainMasksCompareTheParentsBoxesStrictly) {
    struct Case {
        double x, y;
        bool hit;
    } cases[] = {{5, 5, true}, {10, 0, false}, {0, 10, false}, {-10, 0, false}, {-9.5, -9.5, true}, {20, 20, false}};
    auto a = on(0, 0);
    for (const Case& c : cases) {
        auto b = on(c.x, c.y);
        EXPECT_EQ(a->collide(b), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(b->collide(a), c.hit) << c.x << "," << c.y;
    }
    auto origin = on(15, 15);
    origin->parent->setOrigin(10, 10);  // box from (5, 5)
    EXPECT_TRUE(a->collide(origin));
}

TEST_F(MaskTest, DispatchTriesOwnTableThenTheOther) {
    auto plain = on(0, 0);
    auto boxy = on<Boxy>(5, 5);
    auto boxy2 = on<Boxy>(50, 50);
    auto shy = on<Shy>(5, 5);
    auto stranger = on<Stranger>(0, 0);
    struct Pair {
        rt::Ref<Mask> a, b;
        bool hit;
        std::vector<std::string> calls;
    } pairs[] = {
        // The entry the base files for plain masks runs Boxy's override.
        {boxy, plain, true, {"Boxy.collideMask"}},
        // Plain knows nothing of Boxy: Boxy's table answers, with the plain mask as argument.
        {plain, boxy, true, {"Boxy.collideMask"}},
        {boxy, boxy2, true, {"Boxy.collideBoxy"}},
        // Shy's own entry answers false; Boxy's table is not consulted.
        {shy, boxy, false, {"Shy.collideBoxy"}},
        // Boxy does not know Shy: Shy's table answers.
        {boxy, shy, false, {"Shy.collideBoxy"}},
        {stranger, plain, false, {}},
        {plain, stranger, false, {}},
    };
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        calls.clear();
        EXPECT_EQ(pairs[i].a->collide(pairs[i].b), pairs[i].hit) << i;
        EXPECT_EQ(calls, pairs[i].calls) << i;
    }
}

TEST_F(MaskTest, ListsAnswerThroughTheirMembers) {
    auto plain = on(0, 0);
    auto boxy = on<Boxy>(0, 0);
    // The member reaches back to (0, 0) from its entity at (100, 100); the list never tests a box of its own.
    auto member = rt::make<Hitbox>(10, 10, -100, -100);
    auto list = rt::make<Masklist>(rt::make<rt::Array>(std::vector<rt::Dynamic>{member}));
    auto holder = rt::make<Entity>(100.0, 100.0);
    holder->set_mask(list);
    entities.push_back(holder);
    EXPECT_TRUE(plain->collide(list));
    EXPECT_TRUE(plain->collideMasklist(list));
    // The members decide: a hitbox has no test against a class no table knows.
    EXPECT_FALSE(boxy->collide(list));
    member->set_x(-50);
    EXPECT_FALSE(plain->collide(list));
    EXPECT_FALSE(list->collide(plain));
}

TEST_F(MaskTest, EitherMaskWithoutAParentRaises) {
    auto a = on(0, 0), b = on(0, 0);
    auto expectDetached = [](const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const rt::Error& e) {
            EXPECT_STREQ(e.what(), "Mask must be attached to a parent Entity");
        }
    };
    Entity* owner = a->parent;
    owner->set_mask(nullptr);  // detaches a
    expectDetached([&] { a->collide(b); });
    expectDetached([&] { b->collide(a); });
    expectDetached([&] { rt::callMethod(b, "collideMask", {a}); });
    EXPECT_FALSE(b->collide(nullptr));
}

TEST_F(MaskTest, RegistrationAndAccessByName) {
    auto m = rt::make<Mask>();
    EXPECT_EQ(m->classKey(), "com.brimlet.Mask");
    EXPECT_EQ(rt::getProperty(m, "_class"), rt::Dynamic("com.brimlet.Mask"));
    EXPECT_EQ(m->checks().size(), 2u);
    EXPECT_TRUE(m->checks().count("com.brimlet.Mask") && m->checks().count("com.brimlet.masks.Masklist"));
    // Masks of one class share one table; a mask that files a check of its own copies it first.
    EXPECT_EQ(&m->checks(), &rt::make<Mask>()->checks());
    auto boxy = on<Boxy>(0, 0);
    EXPECT_EQ(boxy->classKey(), "masktest.Boxy");
    EXPECT_EQ(boxy->checks().size(), 3u);
    EXPECT_NE(&boxy->checks(), &m->checks());
    EXPECT_EQ(m->checks().size(), 2u);

    auto other = on(5, 5);
    rt::Dynamic test = rt::getProperty(rt::getProperty(other, "_check"), "com.brimlet.Mask");
    ASSERT_TRUE(test.isFunction());
    EXPECT_EQ(test.asFunction()(rt::Dynamic(boxy)), rt::Dynamic(true));
    EXPECT_EQ(rt::callMethod(other, "collide", {boxy}), rt::Dynamic(true));
    EXPECT_EQ(rt::getProperty(other, "parent").as<Entity>().get(), other->parent);
}

}  // namespace
