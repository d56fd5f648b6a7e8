/*
 * Checks how a hitbox writes its rectangle into the entity it is attached to, and how two hitboxes
 * collide. The entity's origin is the negated offset of the box, and its width and height are the
 * box size. Each setter rewrites the entity's box, but only when the value actually changes. A
 * hitbox inside a list changes the list's union box instead of its own. Rectangles collide only
 * when they overlap with positive area, checked both ways round and through collideHitbox.
 */
#include <gtest/gtest.h>

#include "MaskTestSupport.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"

namespace {

using com::brimlet::Entity;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Masklist;

class HitboxTest : public masktest::MaskSceneTest {};

void expectBox(const Entity& e, int originX, int originY, int width, int height) {
    EXPECT_EQ(e.originX, originX);
    EXPECT_EQ(e.originY, originY);
    EXPECT_EQ(e.width, width);
    EXPECT_EQ(e.height, height);
}

TEST_F(HitboxTest, AttachingWritesTheRectangleIntoTheEntity) {
    auto e = place(rt::make<Hitbox>(10, 20, 5, -3), 100, 100);
    // An offset of (5, -3) becomes origin (-5, 3). The left edge is then 100 + 5 = 105, the top is
    // 100 - 3 = 97 and the bottom is 97 + 20 = 117.
    expectBox(*e, -5, 3, 10, 20);
    EXPECT_EQ(e->get_left(), 105);
    EXPECT_EQ(e->get_top(), 97);
    EXPECT_EQ(e->get_bottom(), 117);

    auto plain = rt::make<Hitbox>();
    EXPECT_EQ(plain->get_width(), 1);
    EXPECT_EQ(plain->get_height(), 1);
    EXPECT_EQ(plain->get_x(), 0);
    EXPECT_EQ(plain->get_y(), 0);
    // Detached, a hitbox only stores.
    plain->set_width(7);
    EXPECT_EQ(plain->get_width(), 7);
}

TEST_F(HitboxTest, SettersKeepTheBoxCurrentButAnUnchangedValueDoesNothing) {
    auto box = rt::make<Hitbox>(10, 10);
    auto e = place(box, 0, 0);
    // A box written directly stays until the hitbox next changes.
    e->setHitbox(50, 50, 1, 1);
    // x is already 0, so nothing is written and the box set by setHitbox stays in place.
    EXPECT_EQ(box->set_x(0), 0);
    expectBox(*e, 1, 1, 50, 50);
    EXPECT_EQ(box->set_x(4), 4);
    expectBox(*e, -4, 0, 10, 10);
    rt::setProperty(box, "height", 30);
    EXPECT_EQ(rt::getProperty(box, "height"), rt::Dynamic(30));
    expectBox(*e, -4, 0, 10, 30);
    EXPECT_EQ(rt::callMethod(box, "set_y", {-2}), rt::Dynamic(-2));
    expectBox(*e, -4, 2, 10, 30);
}

TEST_F(HitboxTest, AMemberChangesTheListsUnionNotItsOwnBox) {
    auto member = rt::make<Hitbox>(10, 10, 5, 5);
    auto other = rt::make<Hitbox>(4, 4, -2, 0);
    auto e = place(rt::make<Masklist>(masktest::masks({member, other})), 0, 0);
    // The member spans x 5..15 and y 5..15, and the other spans x -2..2 and y 0..4. Their union is
    // x -2..15 and y 0..15, which gives origin (2, 0) and size 17 x 15.
    expectBox(*e, 2, 0, 17, 15);
    member->set_width(30);
    // With width 30 the member reaches x = 35, so the union becomes 35 - (-2) = 37 wide.
    expectBox(*e, 2, 0, 37, 15);
}

TEST_F(HitboxTest, RectanglesMustOverlapStrictly) {
    struct Case {
        double x, y;
        bool hit;
    } cases[] = {{10, 0, false}, {0, 10, false}, {9, 0, true}, {0, -9, true}, {-10, -10, false}, {9.5, 9.5, true}};
    auto a = rt::make<Hitbox>(10, 10, 3, 3);
    place(a, -3, -3);  // rectangle (0, 0) to (10, 10)
    for (const Case& c : cases) {
        auto b = rt::make<Hitbox>(10, 10, -5, 5);
        // The offset (-5, 5) cancels these shifts, so b's rectangle starts exactly at (c.x, c.y).
        // Edges that only meet, as at 10, do not count as a hit, while the 0.5 overlap at 9.5
        // does.
        place(b, c.x + 5, c.y - 5);
        EXPECT_EQ(a->collide(b), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(b->collide(a), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(a->collideHitbox(b), c.hit) << c.x << ", " << c.y;
    }
}

}  // namespace
