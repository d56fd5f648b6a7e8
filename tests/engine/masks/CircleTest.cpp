#include <gtest/gtest.h>

#include "MaskTestSupport.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/math/Projection.h"
#include "com/brimlet/math/Vector.h"

namespace {

using com::brimlet::masks::Circle;
using com::brimlet::masks::Grid;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Masklist;
using com::brimlet::math::Projection;
using com::brimlet::math::Vector;

class CircleTest : public masktest::MaskSceneTest {};

TEST_F(CircleTest, TheEntityTakesTheBoundingSquare) {
    auto c = rt::make<Circle>(10);
    auto e = place(c, 100, 100);
    EXPECT_EQ(e->originX, 0);
    EXPECT_EQ(e->originY, 0);
    EXPECT_EQ(e->width, 20);
    EXPECT_EQ(e->height, 20);

    auto offset = rt::make<Circle>(5, 2, 3);
    EXPECT_EQ(offset->get_x(), 2);
    EXPECT_EQ(offset->get_y(), 3);
    EXPECT_EQ(rt::getField(offset, "_x"), rt::Dynamic(7));
    EXPECT_EQ(rt::getField(offset, "_y"), rt::Dynamic(8));
    auto f = place(offset, 0, 0);
    EXPECT_EQ(f->originX, -2);
    EXPECT_EQ(f->originY, -3);

    // A new radius keeps the centre where it was; the same radius changes nothing.
    e->setHitbox(1, 1);
    c->set_radius(10);
    EXPECT_EQ(e->width, 1);
    c->set_radius(15);
    EXPECT_EQ(e->originX, 5);
    EXPECT_EQ(e->width, 30);
    EXPECT_EQ(rt::getProperty(c, "radius"), rt::Dynamic(15));
    EXPECT_EQ(rt::getField(c, "_squaredRadius"), rt::Dynamic(225));

    auto p = rt::make<Projection>();
    c->project(rt::make<Vector>(0.6, 0.8), p);
    EXPECT_EQ(p->min, -15);
    EXPECT_EQ(p->max, 15);
}

TEST_F(CircleTest, AgainstBoxesTheCornerTestCountsATouch) {
    struct Case {
        const char* what;
        double x, y;  // the 10 x 10 box; the circle has radius 10 and centre (0, 0)
        bool hit;
    } cases[] = {
        {"nearest corner at distance 10", 6, 8, true},
        {"nearest corner just beyond", 6.1, 8, false},
        {"edge at distance 10, beside", 10, -5, true},
        {"above beyond half height plus radius", -5, -20.5, false},
        {"far above, centred", 100, -21, false},
        {"centre inside", -5, -5, true},
    };
    auto c = rt::make<Circle>(10);
    place(c, -10, -10);
    for (const auto& k : cases) {
        auto box = rt::make<Hitbox>(10, 10);
        place(box, k.x, k.y);
        EXPECT_EQ(c->collide(box), k.hit) << k.what;
        EXPECT_EQ(box->collide(c), k.hit) << k.what;
    }
}

TEST_F(CircleTest, AgainstAPlainMaskTheBoxStartsAtTheEntitysPositionNotItsOrigin) {
    auto c = rt::make<Circle>(10);
    place(c, 0, 0);  // reaches x = 20
    auto other = place(nullptr, 22, 5, "", 10, 10);
    other->setOrigin(5, 0);  // its own box spans 17 to 27 and overlaps the circle
    EXPECT_FALSE(c->collide(other->HITBOX));
    EXPECT_FALSE(other->HITBOX->collide(c));
    other->x = 19;  // taken at x = 19, the box reaches the circle
    EXPECT_TRUE(c->collide(other->HITBOX));
}

TEST_F(CircleTest, TwoCirclesMustOverlapStrictly) {
    auto a = rt::make<Circle>(5);
    auto b = rt::make<Circle>(5);
    place(a, 0, 0);
    auto e = place(b, 10, 0);
    EXPECT_FALSE(a->collide(b));
    e->x = 9.5;
    EXPECT_TRUE(a->collide(b));
    EXPECT_TRUE(b->collide(a));
}

TEST_F(CircleTest, AgainstAGridEveryCellOfTheBoundingSquareCounts) {
    auto grid = rt::make<Grid>(100, 100, 10, 10, 5, 5);
    place(grid, 50, 50);  // cells start at (55, 55)
    grid->setTile(3, 3);
    auto c = rt::make<Circle>(10);
    auto e = place(c, 0, 0);
    // The bounding square (93..113) reaches cell (3, 3) at (85..95) diagonally; the circle does not.
    e->x = e->y = 93;
    EXPECT_TRUE(c->collide(grid));
    EXPECT_TRUE(grid->collide(c));
    e->x = e->y = 95;
    EXPECT_FALSE(c->collide(grid));
    // Cells are read by index whatever usePositions says.
    grid->usePositions = true;
    e->x = e->y = 93;
    EXPECT_TRUE(c->collide(grid));
    // A circle far larger than the grid is walked no further than the grid's cells.
    c->set_radius(1000000000);
    EXPECT_TRUE(c->collide(grid));
}

}  // namespace
