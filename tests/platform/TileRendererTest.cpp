#include <gtest/gtest.h>

#include "PixelAssert.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Tilesheet.h"

using nme::display::BitmapData;
using nme::display::Graphics;
using nme::display::Sprite;
using nme::display::Tilesheet;
using nme::geom::Point;
using nme::geom::Rectangle;

using pixeltest::near;
using pixeltest::px;

namespace {

constexpr int FLAGS = Graphics::TILE_TRANS_2x2 | Graphics::TILE_RGB | Graphics::TILE_ALPHA;

// A sheet whose image holds a 4 × 2 tile at (2, 1): left half white, right half red; tile 1 is
// a 1 × 1 green pixel at (0, 0).
struct Sheet {
    rt::Ref<BitmapData> image = rt::make<BitmapData>(8, 4, true, 0);
    rt::Ref<Tilesheet> sheet;
    Sheet() {
        image->fillRect(rt::make<Rectangle>(2, 1, 2, 2), int(0xFFFFFFFF));
        image->fillRect(rt::make<Rectangle>(4, 1, 2, 2), int(0xFFFF0000));
        image->setPixel32(0, 0, int(0xFF00FF00));
        sheet = rt::make<Tilesheet>(image);
        EXPECT_EQ(sheet->addTileRect(rt::make<Rectangle>(2, 1, 4, 2)), 0);
        EXPECT_EQ(sheet->addTileRect(rt::make<Rectangle>(0, 0, 1, 1)), 1);
    }
};

std::vector<double> quad(double x, double y, double tile, double a, double b, double c, double d, double red = 1,
                         double green = 1, double blue = 1, double alpha = 1) {
    return {x, y, tile, a, b, c, d, red, green, blue, alpha};
}

rt::Ref<BitmapData> render(const rt::Ref<Sprite>& s, int w = 12, int h = 12) {
    auto b = rt::make<BitmapData>(w, h, false, int(0xFF000000));
    b->draw(s);
    return b;
}

}  // namespace

TEST(Tilesheet, NumbersTilesInOrderAndCopiesTheRectangle) {
    auto sheet = rt::make<Tilesheet>(rt::make<BitmapData>(8, 8, true, 0));
    auto r = rt::make<Rectangle>(1, 2, 3, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sheet->addTileRect(r), i);  // the same rectangle adds another tile
    r->x = 7;
    EXPECT_EQ(sheet->tile(0)->x, 1);
    EXPECT_EQ(sheet->get_tileCount(), 3);
    EXPECT_EQ(sheet->tile(3), nullptr);
    EXPECT_EQ(sheet->tile(-1), nullptr);
}

TEST(DrawTiles, PlacesScalesRotatesTintsAndFades) {
    Sheet f;
    struct Case {
        const char* what;
        std::vector<double> data;
        std::vector<std::tuple<int, int, std::uint32_t>> expect;
    } cases[] = {
        {"placed at its top-left",
         quad(3, 5, 0, 1, 0, 0, 1),
         {{3, 5, 0xFFFFFFFF}, {4, 6, 0xFFFFFFFF}, {5, 5, 0xFFFF0000}, {6, 6, 0xFFFF0000}, {2, 5, 0xFF000000},
          {7, 5, 0xFF000000}, {3, 7, 0xFF000000}}},
        {"scaled by 2",
         quad(1, 1, 0, 2, 0, 0, 2),
         {{1, 1, 0xFFFFFFFF}, {4, 4, 0xFFFFFFFF}, {5, 1, 0xFFFF0000}, {8, 4, 0xFFFF0000}, {9, 1, 0xFF000000},
          {1, 5, 0xFF000000}}},
        {"rotated by 90 degrees about its top-left",
         quad(6, 2, 0, 0, 1, -1, 0),
         // (u, v) → (6 − v, 2 + u): the tile runs downwards, 2 pixels wide, left of x = 6.
         {{5, 2, 0xFFFFFFFF}, {4, 3, 0xFFFFFFFF}, {5, 4, 0xFFFF0000}, {4, 5, 0xFFFF0000}, {6, 2, 0xFF000000},
          {5, 6, 0xFF000000}}},
        {"flipped: negative scale and x moved right by the width",
         quad(4, 0, 0, -1, 0, 0, 1),
         {{0, 0, 0xFFFF0000}, {1, 1, 0xFFFF0000}, {2, 0, 0xFFFFFFFF}, {3, 1, 0xFFFFFFFF}, {4, 0, 0xFF000000}}},
        {"tinted", quad(0, 0, 0, 1, 0, 0, 1, 1, 0.5, 0), {{0, 0, 0xFFFF8000}, {2, 0, 0xFFFF0000}}},
        {"faded", quad(0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0.5), {{0, 0, 0xFF808080}, {2, 0, 0xFF800000}}},
        {"fractional position rounds to the nearest pixel", quad(2.6, 0.4, 1, 1, 0, 0, 1), {{3, 0, 0xFF00FF00}}},
    };
    for (const Case& c : cases) {
        auto s = rt::make<Sprite>();
        s->get_graphics()->drawTiles(f.sheet, c.data, false, FLAGS);
        auto b = render(s);
        for (auto [x, y, expected] : c.expect) EXPECT_TRUE(near(px(b, x, y), expected)) << c.what << " at " << x << "," << y;
    }
}

TEST(DrawTiles, DataIsCopiedAtTheCallAndBatchesAppend) {
    Sheet f;
    auto s = rt::make<Sprite>();
    std::vector<double> data = quad(0, 0, 1, 1, 0, 0, 1);
    s->get_graphics()->drawTiles(f.sheet, data, false, FLAGS);
    data[0] = 5;  // the caller reuses its array
    s->get_graphics()->drawTiles(f.sheet, data, false, FLAGS);
    auto b = render(s);
    EXPECT_EQ(px(b, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(px(b, 5, 0), 0xFF00FF00u);
}

TEST(DrawTiles, UnknownTilesAndNonFiniteValuesAreSkipped) {
    Sheet f;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<double> data;
    for (auto q : {quad(0, 0, 7, 1, 0, 0, 1), quad(0, 0, -1, 1, 0, 0, 1), quad(0, 0, 0.5, 1, 0, 0, 1),
                   quad(nan, 0, 1, 1, 0, 0, 1), quad(0, 0, 1, inf, 0, 0, 1), quad(0, 0, 1, 1, 0, 0, 1, nan),
                   quad(1e30, 0, 1, 1, 0, 0, 1), quad(2, 2, 1, 1e20, 0, 0, 1e20), quad(2, 2, 1, 0, 0, 0, 0),
                   quad(3, 3, 1, 1, 0, 0, 1)})
        data.insert(data.end(), q.begin(), q.end());
    data.push_back(1);  // a partial quad at the end
    auto s = rt::make<Sprite>();
    s->get_graphics()->drawTiles(f.sheet, data, false, FLAGS);
    auto b = render(s);
    EXPECT_EQ(px(b, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(px(b, 0, 0), 0xFF000000u);
}

TEST(DrawTiles, TilesPartlyOutsideTheImageOrTheTargetAreClipped) {
    Sheet f;
    // Starts 2 pixels left of the image: its first two columns are not drawn.
    int outside = f.sheet->addTileRect(rt::make<Rectangle>(-2, 0, 4, 1));
    auto s = rt::make<Sprite>();
    s->get_graphics()->drawTiles(f.sheet, quad(4, 4, outside, 1, 0, 0, 1), false, FLAGS);
    s->get_graphics()->drawTiles(f.sheet, quad(-2, -1, 0, 1, 0, 0, 1), false, FLAGS);
    s->get_graphics()->drawTiles(f.sheet, quad(10, 11, 0, 1, 0, 0, 3), false, FLAGS);
    auto b = render(s);
    EXPECT_EQ(px(b, 4, 4), 0xFF000000u);
    EXPECT_EQ(px(b, 6, 4), 0xFF00FF00u);
    EXPECT_EQ(px(b, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(px(b, 11, 11), 0xFFFFFFFFu);
}

TEST(DrawTiles, RotatedPathAgreesWithTheUnrotatedCopyPath) {
    // Identity quads drawn once through the copy path and once with a 360-degree turn that
    // sends them through the general path: the pictures must match.
    auto image = rt::make<BitmapData>(26, 37, true, 0);
    std::mt19937 rng(7);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 26; ++x) image->setPixel32(x, y, int(rng()));
    auto sheet = rt::make<Tilesheet>(image);
    sheet->addTileRect(rt::make<Rectangle>(0, 0, 26, 37));
    std::uniform_real_distribution<double> pos(-20, 60), unit(0, 1);
    std::vector<double> straight, turned;
    const double c = std::cos(2 * M_PI), sn = std::sin(2 * M_PI);
    for (int i = 0; i < 40; ++i) {
        double x = std::floor(pos(rng)), y = std::floor(pos(rng)), r = unit(rng), g = unit(rng), b = unit(rng), a = unit(rng);
        auto q1 = quad(x, y, 0, 1, 0, 0, 1, r, g, b, a), q2 = quad(x, y, 0, c, sn, -sn, c, r, g, b, a);
        straight.insert(straight.end(), q1.begin(), q1.end());
        turned.insert(turned.end(), q2.begin(), q2.end());
    }
    ASSERT_NE(sn, 0.0);
    auto s1 = rt::make<Sprite>(), s2 = rt::make<Sprite>();
    s1->get_graphics()->drawTiles(sheet, straight, false, FLAGS);
    s2->get_graphics()->drawTiles(sheet, turned, false, FLAGS);
    auto b1 = render(s1, 64, 64), b2 = render(s2, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(px(b1, x, y), px(b2, x, y)) << x << "," << y;
}

TEST(DrawTiles, OtherFlagLayoutsAndSmoothing) {
    Sheet f;
    auto s = rt::make<Sprite>();
    // x, y, tile, scale, rotation (radians).
    s->get_graphics()->drawTiles(f.sheet, {2, 2, 1, 3, 0}, false, Graphics::TILE_SCALE | Graphics::TILE_ROTATION);
    auto b = render(s);
    EXPECT_EQ(px(b, 4, 4), 0xFF00FF00u);
    EXPECT_EQ(px(b, 5, 5), 0xFF000000u);

    // Smoothing blends neighbours across the white/red seam of a tile scaled by 4.
    auto smooth = rt::make<Sprite>();
    smooth->get_graphics()->drawTiles(f.sheet, quad(0, 0, 0, 3, 0, 0, 3), true, FLAGS);
    auto sb = render(smooth);
    std::uint32_t seam = px(sb, 6, 2);
    EXPECT_EQ(seam >> 16 & 0xFF, 0xFFu);
    EXPECT_GT(seam & 0xFF, 0x10u);
    EXPECT_LT(seam & 0xFF, 0xF0u);
}
