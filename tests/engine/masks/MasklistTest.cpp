#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "MaskTestSupport.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"

namespace {

using com::brimlet::Entity;
using com::brimlet::Mask;
using com::brimlet::masks::Circle;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Masklist;

class MasklistTest : public masktest::MaskSceneTest {
protected:
    rt::Ref<Hitbox> a = rt::make<Hitbox>(1, 1, 0, 0);
    rt::Ref<Hitbox> b = rt::make<Hitbox>(2, 2, 0, 0);
    rt::Ref<Hitbox> c = rt::make<Hitbox>(3, 3, 0, 0);
    rt::Ref<Masklist> abc() { return rt::make<Masklist>(masktest::masks({a, b, c})); }
    static std::vector<Mask*> members(const Masklist& list) {
        std::vector<Mask*> out;
        for (int i = 0; i < list.get_count(); ++i) out.push_back(list.getMask(i).get());
        return out;
    }
};

TEST_F(MasklistTest, TheUnionAlwaysHoldsTheEntitysPosition) {
    auto e = place(rt::make<Masklist>(masktest::masks({rt::make<Hitbox>(10, 10, 5, 5)})), 50, 50);
    EXPECT_EQ(e->originX, 0);
    EXPECT_EQ(e->originY, 0);
    EXPECT_EQ(e->width, 15);
    EXPECT_EQ(e->height, 15);
    // A circle counts with its bounding square; a later member takes the list's parent.
    auto list = rt::dynamicCast<Masklist>(e->get_mask());
    auto circle = rt::make<Circle>(5, -20, 2);
    list->add(circle);
    EXPECT_EQ(circle->parent, e.get());
    EXPECT_EQ(e->originX, 20);
    EXPECT_EQ(e->width, 35);
    list->removeAll();
    EXPECT_EQ(e->originX, 0);
    EXPECT_EQ(e->width, 0);
    EXPECT_EQ(e->height, 0);
    EXPECT_EQ(list->get_count(), 0);
    EXPECT_EQ(circle->list, nullptr);
    EXPECT_EQ(circle->parent, e.get());
}

TEST_F(MasklistTest, RemovingByPositionReversesTheRest) {
    auto e = place(nullptr, 0, 0);
    auto list = abc();
    e->set_mask(list);
    list->removeAt(1);
    EXPECT_EQ(members(*list), (std::vector<Mask*>{c.get(), a.get()}));
    EXPECT_EQ(list->get_count(), 2);
    EXPECT_EQ(b->list, nullptr);
    EXPECT_EQ(b->parent, e.get());  // left as it was

    auto again = abc();
    again->removeAt(-1);  // matches no position
    EXPECT_EQ(members(*again), (std::vector<Mask*>{c.get(), b.get(), a.get()}));
    again->removeAt(4);  // 4 mod 3 = 1
    EXPECT_EQ(members(*again), (std::vector<Mask*>{a.get(), c.get()}));

    auto empty = rt::make<Masklist>();
    empty->removeAt(3);
    empty->removeAt(0);
    EXPECT_EQ(empty->get_count(), 0);
    EXPECT_EQ(empty->getMask(0), nullptr);
}

TEST_F(MasklistTest, RemovingByIdentityKeepsTheOrder) {
    auto e = place(nullptr, 0, 0);
    auto list = abc();
    e->set_mask(list);
    EXPECT_EQ(list->remove(a), a);
    EXPECT_EQ(members(*list), (std::vector<Mask*>{b.get(), c.get()}));
    EXPECT_EQ(a->list, nullptr);
    EXPECT_EQ(a->parent, nullptr);
    auto stranger = rt::make<Hitbox>();
    EXPECT_EQ(list->remove(stranger), stranger);
    EXPECT_EQ(list->get_count(), 2);
}

TEST_F(MasklistTest, MembersByPosition) {
    auto list = abc();
    EXPECT_EQ(list->getMask(4), b);
    EXPECT_EQ(list->getMask(-1), nullptr);
    EXPECT_EQ(rt::callMethod(list, "getMask", {}), rt::Dynamic(a));
    EXPECT_EQ(rt::getProperty(list, "count"), rt::Dynamic(3));
}

TEST_F(MasklistTest, BadMembersRaiseAClearError) {
    // No array means no members.
    auto none = rt::make<Masklist>(nullptr);
    EXPECT_EQ(none->get_count(), 0);
    auto byName = rt::createInstance(Masklist::staticClass(), {});
    ASSERT_TRUE(byName);
    EXPECT_EQ(rt::getProperty(byName, "count"), rt::Dynamic(0));

    auto notMasks = rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(a), rt::Dynamic(3)});
    EXPECT_EQ(masktest::errorOf([&] { rt::make<Masklist>(notMasks); }), "Invalid Cast");
    // A plain mask has no rectangle: it is stored and counted, then the union fails.
    auto list = rt::make<Masklist>();
    EXPECT_EQ(masktest::errorOf([&] { list->add(rt::make<Mask>()); }), "Invalid Cast");
    EXPECT_EQ(list->get_count(), 1);
}

TEST_F(MasklistTest, ListsCollideWhenAnyTwoMembersDo) {
    auto left = rt::make<Masklist>(masktest::masks({rt::make<Hitbox>(5, 5, 0, 0), rt::make<Hitbox>(5, 5, 40, 0)}));
    auto right = rt::make<Masklist>(masktest::masks({rt::make<Hitbox>(5, 5, 0, 0), rt::make<Hitbox>(5, 5, 20, 0)}));
    place(left, 0, 0);
    auto e = place(right, 22, 0);  // right's second member spans 42..47, over left's 40..45
    EXPECT_TRUE(left->collide(right));
    EXPECT_TRUE(right->collide(left));
    EXPECT_TRUE(left->collideMasklist(right));
    e->x = 26;  // now 46..51 and 26..31: between left's members
    EXPECT_FALSE(left->collide(right));
    EXPECT_FALSE(right->collideMasklist(left));

    // Nested: the inner list's union feeds the outer's.
    auto inner = rt::make<Masklist>(masktest::masks({rt::make<Hitbox>(4, 4, 30, 30)}));
    auto outer = rt::make<Masklist>(masktest::masks({inner}));
    auto holder = place(outer, 0, 0);
    EXPECT_EQ(holder->width, 34);
    rt::dynamicCast<Hitbox>(inner->getMask(0))->set_x(40);
    EXPECT_EQ(holder->width, 44);
}

TEST_F(MasklistTest, AListOutlivingItsEntityLetsGoOfItsMembersLinks) {
    auto list = abc();
    {
        auto e = rt::make<Entity>(0.0, 0.0);
        e->set_mask(list);
        EXPECT_EQ(a->parent, e.get());
    }
    EXPECT_EQ(list->parent, nullptr);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(c->parent, nullptr);
}

// A list inside itself, directly or through other lists, would update and collide through itself
// without end: it is refused when it is made, and the lists stay as they were.
TEST_F(MasklistTest, AListCannotHoldItself) {
    struct Case {
        const char* name;
        int lists;  // lists in the loop: 1 is a list that would hold itself
        bool onEntity;
        bool byName;
    } cases[] = {
        {"itself", 1, false, false},
        {"itself, on an entity", 1, true, false},
        {"itself, by name", 1, true, true},
        {"two lists holding each other", 2, false, false},
        {"two lists holding each other, on an entity", 2, true, false},
        {"a loop of three, on an entity", 3, true, false},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.name);
        // chain[0] holds chain[1], which holds chain[2] ...; closing the loop adds chain[0] to the last.
        std::vector<rt::Ref<Masklist>> chain;
        for (int i = 0; i < shape.lists; ++i) chain.push_back(rt::make<Masklist>(masktest::masks({rt::make<Hitbox>(4, 4, i, 0)})));
        for (int i = 0; i + 1 < shape.lists; ++i) chain[std::size_t(i)]->add(chain[std::size_t(i) + 1]);
        rt::Ref<Entity> e = shape.onEntity ? place(chain[0], 10, 10) : nullptr;
        auto probe = place(nullptr, 10, 10, "", 2, 2);
        rt::Ref<Masklist> last = chain.back();
        const std::string expected = shape.lists == 1 ? "Masklist cycle: a Masklist cannot hold itself"
                                                  : "Masklist cycle: a Masklist cannot hold itself (a loop of " +
                                                        std::to_string(shape.lists) + " lists)";
        EXPECT_EQ(masktest::errorOf([&] {
                      if (shape.byName) rt::callMethod(last, "add", {chain[0]});
                      else last->add(chain[0]);
                  }),
                  expected);
        EXPECT_EQ(last->get_count(), 1);
        EXPECT_EQ(chain[0]->list, nullptr);
        if (e) {
            EXPECT_TRUE(e->collideWith(probe, e->x, e->y));
            EXPECT_EQ(e->width, 4 + shape.lists - 1);
        }

        // Nothing keeps the lists alive but the test.
        rt::WeakRef<Masklist> gone(chain[0].get());
        if (e) e->set_mask(nullptr);
        e = nullptr;
        last = nullptr;
        chain.clear();
        EXPECT_FALSE(gone.get());
    }
}

// The spare array and the count are the list's own: written by name, the list could hold itself
// through `_temp` (never freed) or count members it does not have.
TEST_F(MasklistTest, SpareArrayAndCountRefuseWritesByName) {
    auto list = abc();
    EXPECT_EQ(masktest::errorOf([&] { rt::setField(list, "_temp", masktest::masks({list})); }),
              "com.brimlet.masks.Masklist._temp is read-only by name");
    EXPECT_EQ(masktest::errorOf([&] { rt::setField(list, "_count", 1000); }),
              "com.brimlet.masks.Masklist._count is read-only by name");
    EXPECT_EQ(list->get_count(), 3);
    // A removed list held in the spare array could otherwise hold its holder.
    auto inner = rt::make<Masklist>();
    list->add(inner);
    list->remove(inner);
    EXPECT_NO_THROW(inner->add(list));
    rt::WeakRef<Masklist> gone[] = {list.get(), inner.get()};
    list = inner = nullptr;
    for (const auto& g : gone) EXPECT_FALSE(g.get());
}

// Sharing is not a loop: one list may sit in two lists, or twice in one.
TEST_F(MasklistTest, AListSharedByTwoListsIsNoLoop) {
    auto top = rt::make<Masklist>();
    auto e = place(top, 0, 0);
    auto left = rt::make<Masklist>(), right = rt::make<Masklist>(), shared = rt::make<Masklist>();
    top->add(left);
    top->add(right);
    left->add(shared);
    right->add(shared);
    right->add(shared);
    shared->add(rt::make<Hitbox>(5, 5, 20, 0));
    EXPECT_EQ(e->width, 25);
    EXPECT_EQ(right->get_count(), 2);
    auto probe = place(nullptr, 22, 2, "", 1, 1);
    EXPECT_TRUE(e->collideWith(probe, 0, 0));
}

// A mask the game keeps after what it was linked to is gone: its links read null, and moving or
// testing it reaches no freed list or entity.
TEST_F(MasklistTest, AMaskOutlivesItsListsAndItsEntity) {
    struct Case {
        const char* name;
        // Leaves the mask as the case says; returns what the game still holds besides the mask.
        std::function<rt::Ref<rt::Object>(const rt::Ref<Hitbox>&)> leave;
    } cases[] = {
        {"its list freed",
         [](const rt::Ref<Hitbox>& h) {
             rt::make<Masklist>()->add(h);
             return nullptr;
         }},
        {"its list freed, on an entity",
         [](const rt::Ref<Hitbox>& h) {
             auto list = rt::make<Masklist>();
             rt::make<Entity>()->set_mask(list);
             list->add(h);
             return nullptr;
         }},
        {"in two lists, the second freed",
         [](const rt::Ref<Hitbox>& h) -> rt::Ref<rt::Object> {
             auto first = rt::make<Masklist>();
             first->add(h);
             rt::make<Masklist>()->add(h);
             return first;
         }},
        {"left by removeAt, its entity freed",
         [](const rt::Ref<Hitbox>& h) {
             auto list = rt::make<Masklist>();
             auto e = rt::make<Entity>();
             e->set_mask(list);
             list->add(h);
             list->removeAt(0);  // leaves the member's parent as it was
             EXPECT_EQ(h->parent, e.get());
             return nullptr;
         }},
        {"attached by name to an entity since freed",
         [](const rt::Ref<Hitbox>& h) {
             rt::callMethod(h, "assignTo", {rt::make<Entity>()});
             return nullptr;
         }},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.name);
        auto kept = rt::make<Hitbox>(4, 4, 1, 1);
        const rt::Ref<rt::Object> held = shape.leave(kept);
        EXPECT_EQ(kept->list, nullptr);
        EXPECT_EQ(kept->parent, nullptr);
        EXPECT_TRUE(rt::getProperty(kept, "list").isNull());
        EXPECT_TRUE(rt::getProperty(kept, "parent").isNull());
        kept->set_x(9);
        kept->set_width(12);
        kept->update();
        EXPECT_EQ(kept->get_x(), 9);
        auto other = place(nullptr, 0, 0, "", 20, 20);
        EXPECT_EQ(masktest::errorOf([&] { kept->collide(other->HITBOX); }), "Mask must be attached to a parent Entity");
        // Attached again, it works as a new mask.
        auto e = place(kept, 0, 0);
        EXPECT_EQ(e->width, 12);
        EXPECT_TRUE(e->collideWith(other, 0, 0));
    }
}

// Lists nest MAX_NESTING deep, counting both ends, built from the inside out or from the outside in;
// one more is refused. The recursive walks stay well inside the stack, and freeing does not recurse.
TEST_F(MasklistTest, NestingIsCapped) {
    const int cap = Masklist::MAX_NESTING;
    const std::string refused = "Masklist nesting too deep: " + std::to_string(cap + 1) +
                                " lists inside one another (at most " + std::to_string(cap) + ")";
    for (bool outsideIn : {false, true}) {
        SCOPED_TRACE(outsideIn ? "outside in" : "inside out");
        rt::Ref<Masklist> outer = rt::make<Masklist>(), inner = outer;
        // On its entity from the start, members take its parent as they join.
        rt::Ref<Entity> e = outsideIn ? place(outer, 0, 0) : nullptr;
        for (int depth = 1; depth < cap; ++depth) {
            auto next = rt::make<Masklist>();
            if (outsideIn) {
                inner->add(next);
                inner = next;
            } else {
                next->add(outer);
                outer = next;
            }
        }
        if (!outsideIn)
            for (inner = outer; inner->get_count() > 0;) inner = rt::dynamicCast<Masklist>(inner->getMask(0));
        inner->add(rt::make<Hitbox>(4, 4, 30, 0));
        EXPECT_EQ(masktest::errorOf([&] { inner->add(rt::make<Masklist>()); }), refused);
        EXPECT_EQ(masktest::errorOf([&] { rt::make<Masklist>()->add(outer); }), refused);
        EXPECT_EQ(inner->get_count(), 1);
        if (e) {
            EXPECT_EQ(e->width, 34) << "the innermost member reaches the entity";
            EXPECT_TRUE(e->collideWith(place(nullptr, 31, 1, "", 1, 1), 0, 0));
            e->set_mask(nullptr);
        }

        rt::WeakRef<Masklist> innermost(inner.get());
        e = nullptr;
        inner = outer = nullptr;
        EXPECT_FALSE(innermost.get());
    }
}

}  // namespace
