/*
 * Checks how a pixel mask built from a bitmap, or from an asset id looked up in the engine's
 * cache, sets its entity's box, and that a source that is no bitmap raises. Its collision tests
 * against other pixel masks, hitboxes and plain entity boxes answer false here, yet first write
 * both shapes' world positions into the engine's shared point, point2 and rect, which the tests
 * read back. Against circles and polygons nothing is written, and against a grid each call traces
 * a warning line.
 */
#include <gtest/gtest.h>

#include "../TestAssetTable.h"
#include "MaskTestSupport.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Pixelmask.h"
#include "com/brimlet/masks/Polygon.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::masks::Circle;
using com::brimlet::masks::Grid;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Pixelmask;
using com::brimlet::masks::Polygon;
using nme::display::BitmapData;

class PixelmaskTest : public masktest::MaskSceneTest {
protected:
    static rt::Ref<Pixelmask> pixels(int w, int h, int x = 0, int y = 0) {
        // The bitmap goes in as a Dynamic, the same parameter that also takes an asset id string.
        return rt::make<Pixelmask>(rt::Dynamic(rt::make<BitmapData>(w, h)), x, y);
    }
};

TEST_F(PixelmaskTest, TheBitmapsRectangleBecomesTheEntitysBox) {
    auto mask = pixels(32, 16, 4, 2);
    auto e = place(mask, 10, 10);
    // The offset is negated into the origin: offset (4, 2) gives origin (-4, -2), so the box
    // starts at the entity's position plus the offset.
    EXPECT_EQ(e->originX, -4);
    EXPECT_EQ(e->originY, -2);
    EXPECT_EQ(e->width, 32);
    EXPECT_EQ(e->height, 16);
    mask->set_data(rt::make<BitmapData>(8, 6));
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->height, 6);
    EXPECT_EQ(rt::getField(mask, "threshold"), rt::Dynamic(1));

    // An asset id is looked up through the engine's bitmap cache.
    enginetest::TestAssetTable assets;
    auto cached = Brim::getBitmap("gfx/Doom.png");
    ASSERT_TRUE(cached);
    auto byId = rt::make<Pixelmask>(rt::Dynamic("gfx/Doom.png"));
    EXPECT_EQ(byId->get_width(), cached->get_width());
    EXPECT_EQ(byId->get_height(), cached->get_height());
}

TEST_F(PixelmaskTest, ASourceThatIsNoBitmapRaises) {
    for (const rt::Dynamic& source : {rt::Dynamic(), rt::Dynamic(12), rt::Dynamic("no/such/asset.png"),
                                      rt::Dynamic(rt::make<Hitbox>())})
        EXPECT_EQ(masktest::errorOf([&] { rt::make<Pixelmask>(source); }), "Invalid Pixelmask source image.")
            << source.toString();
}

TEST_F(PixelmaskTest, EveryTestPlacesItsPointsAndAnswersFalse) {
    auto a = pixels(20, 20, 3, 4);
    auto b = pixels(20, 20, -1, -2);
    place(a, 100, 200);
    place(b, 105, 205);
    EXPECT_FALSE(a->collide(b));
    // Each point is its entity's position plus its mask's offset: a gives (100+3, 200+4), b gives
    // (105-1, 205-2).
    EXPECT_EQ(Brim::point->x, 103);
    EXPECT_EQ(Brim::point->y, 204);
    EXPECT_EQ(Brim::point2->x, 104);
    EXPECT_EQ(Brim::point2->y, 203);

    auto box = rt::make<Hitbox>(6, 7, 1, 2);
    place(box, 110, 210);
    EXPECT_FALSE(a->collide(box));
    EXPECT_FALSE(box->collide(a));
    EXPECT_EQ(Brim::rect->x, 111);
    EXPECT_EQ(Brim::rect->y, 212);
    EXPECT_EQ(Brim::rect->width, 6);
    EXPECT_EQ(Brim::rect->height, 7);

    auto plain = place(nullptr, 90, 190, "", 30, 30);
    plain->setOrigin(2, 3);
    EXPECT_FALSE(a->collide(plain->HITBOX));
    EXPECT_FALSE(plain->HITBOX->collide(a));
    // A plain box sits at its entity's position minus its origin: (90-2, 190-3); point.x still
    // reads a's 103.
    EXPECT_EQ(Brim::rect->x, 88);
    EXPECT_EQ(Brim::rect->y, 187);
    EXPECT_EQ(Brim::point->x, 103);

    // Neither table knows the other class: no test runs, nothing is placed.
    Brim::point->setTo(0, 0);
    auto circle = rt::make<Circle>(10);
    place(circle, 100, 200);
    EXPECT_FALSE(a->collide(circle));
    EXPECT_FALSE(circle->collide(a));
    auto polygon = rt::make<Polygon>(masktest::points({{0, 0}, {30, 0}, {0, 30}}));
    place(polygon, 100, 200);
    EXPECT_FALSE(a->collide(polygon));
    EXPECT_FALSE(polygon->collide(a));
    EXPECT_EQ(Brim::point->x, 0);
}

TEST_F(PixelmaskTest, AGridAnswersFalseWithItsTraceLineEveryTime) {
    auto grid = rt::make<Grid>(40, 40, 10, 10);
    grid->setRect(0, 0, 4, 4);
    place(grid, 0, 0);
    auto mask = pixels(10, 10);
    place(mask, 5, 5);
    // Capture starts after the placing, so only the two collide calls below add lines, one each.
    masktest::TraceCapture trace;
    EXPECT_FALSE(grid->collide(mask));
    EXPECT_FALSE(mask->collide(grid));
    const std::string line =
        "Grid:338: Pixelmasks will not work in targets other than flash due to hittest not being implemented in NME.";
    EXPECT_EQ(trace.lines, (std::vector<std::string>{line, line}));
}

}  // namespace
