/*
 * Tests the tile renderer behind Graphics::drawTiles. Each test builds a Tilesheet over a
 * BitmapData, packs eleven-value tile records with quad, adds them to a Sprite's graphics, draws
 * the sprite into a target bitmap and checks its pixels. Renderer settings are process-wide, so
 * UseSettings swaps them in for one scope and puts the earlier ones back; settingsWith picks the
 * thread count and the kernel set. Many checks compare the renderer with something independent of
 * it: the per-pixel model in blendModel and multiplier, the one-thread frame, the first kernel
 * set, or the same frame drawn after another batch.
 */
#include <gtest/gtest.h>

#include "PixelAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Tilesheet.h"
#include "nme/geom/ColorTransform.h"
#include "nme/render/Pixels.h"
#include "nme/render/TileKernels.h"
#include "nme/render/TileRenderer.h"

using nme::display::BitmapData;
using nme::display::Graphics;
using nme::display::Sprite;
using nme::display::Tilesheet;
using nme::geom::Matrix;
using nme::geom::Point;
using nme::geom::Rectangle;
using nme::render::TileKernels;
using nme::render::TileRenderer;

using pixeltest::near;
using pixeltest::px;

namespace {

// With these flags each record holds x, y, tile index, the 2×2 matrix a, b, c, d, then red, green
// and blue multipliers and alpha, which is exactly the order quad returns.
constexpr int FLAGS = Graphics::TILE_TRANS_2x2 | Graphics::TILE_RGB | Graphics::TILE_ALPHA;

// A sheet whose image holds a 4 × 2 tile at (2, 1): left half white, right half red; tile 1 is
// a 1 × 1 green pixel at (0, 0).
struct Sheet {
    // A transparent 8 × 4 image. The two 2 × 2 fills put white in columns 2–3 and red in columns
    // 4–5 of rows 1–2, which together make up tile 0.
    rt::Ref<BitmapData> image = rt::make<BitmapData>(8, 4, true, 0);
    rt::Ref<Tilesheet> sheet;
    Sheet() {
        image->fillRect(rt::make<Rectangle>(2, 1, 2, 2), int(0xFFFFFFFF));
        image->fillRect(rt::make<Rectangle>(4, 1, 2, 2), int(0xFFFF0000));
        image->setPixel32(0, 0, int(0xFF00FF00));
        sheet = rt::make<Tilesheet>(image);
        // The tests name tiles by number, so both indexes are checked to come back as 0 and 1 in
        // the order added.
        EXPECT_EQ(sheet->addTileRect(rt::make<Rectangle>(2, 1, 4, 2)), 0);
        EXPECT_EQ(sheet->addTileRect(rt::make<Rectangle>(0, 0, 1, 1)), 1);
    }
};

// Tint and alpha default to 1, which leaves the tile's pixels unchanged. Tile pixel (u, v) lands
// at (x + a·u + c·v, y + b·u + d·v). For example, a = 0, b = 1, c = −1, d = 0 gives (x − v, y +
// u), the quarter turn in the rotation case below.
std::vector<double> quad(double x, double y, double tile, double a, double b, double c, double d, double red = 1,
                         double green = 1, double blue = 1, double alpha = 1) {
    return {x, y, tile, a, b, c, d, red, green, blue, alpha};
}

rt::Ref<BitmapData> render(const rt::Ref<Sprite>& s, int w = 12, int h = 12) {
    // An opaque black target, so any pixel still reading 0xFF000000 received no ink.
    auto b = rt::make<BitmapData>(w, h, false, int(0xFF000000));
    b->draw(s);
    return b;
}

// Renderer settings for one test, restored after it.
struct UseSettings {
    // The copy is taken when the member is initialised, before the constructor calls configure.
    // The destructor therefore restores the earlier settings even when an ASSERT leaves the test
    // early.
    TileRenderer::Settings saved = TileRenderer::settings();
    explicit UseSettings(const TileRenderer::Settings& s) { TileRenderer::configure(s); }
    ~UseSettings() { TileRenderer::configure(saved); }
};

TileRenderer::Settings settingsWith(int threads, const TileKernels* kernels = nullptr) {
    // Starts from the current settings, so every field not set here keeps its present value.
    TileRenderer::Settings s = TileRenderer::settings();
    s.threads = threads;
    s.bandedFrom = 0;  // every batch, however small, is cut into bands when threads > 1
    s.kernels = kernels;
    return s;
}

// A random scene of many overlapping tiles: translucent and opaque pixels, tile rectangles
// partly outside the image, random tints, alphas, rotations, scales and flips (and some plain
// quads), in two batches (nearest and smoothed) under a sprite transform; drawn into a
// translucent background through a clip rectangle.
struct RandomScene {
    rt::Ref<Sprite> root = rt::make<Sprite>();
    rt::Ref<Sprite> layer = rt::make<Sprite>();

    // Every random choice comes from rng seeded here, so two scenes built with the same seed draw
    // the same frame and can be compared bit for bit.
    explicit RandomScene(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        auto image = rt::make<BitmapData>(40, 30, true, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // A random ARGB value. Rows 0–5 and columns 0–3 are then forced opaque, and rows
                // 25–29 are forced fully transparent.
                std::uint32_t v = std::uint32_t(rng());
                // Whole rows and columns of opaque or empty pixels, as sprites have.
                if (y < 6 || x < 4) v |= 0xFF000000u;
                if (y > 24) v &= 0x00FFFFFFu;
                image->setPixel32(x, y, int(v));
            }
        auto sheet = rt::make<Tilesheet>(image);
        // Tile indexes 0 to 3 in order of adding; rng() % 4 below picks among them.
        sheet->addTileRect(rt::make<Rectangle>(0, 0, 40, 6));    // opaque
        sheet->addTileRect(rt::make<Rectangle>(0, 0, 40, 30));   // everything
        sheet->addTileRect(rt::make<Rectangle>(-5, 20, 20, 20), rt::make<Point>(3.5, 2));  // partly outside
        sheet->addTileRect(rt::make<Rectangle>(10.4, 3.6, 7, 9));
        for (bool smooth : {false, true}) {
            std::vector<double> data;
            for (int i = 0; i < 300; ++i) {
                // Each draw is an independent choice. Thirty percent of quads are unrotated. The x
                // scale is exactly 1 three times in ten, otherwise 0.3 to 2.3, and is negated (a
                // flip) one time in five. The y scale equals the x scale three times in ten.
                const double angle = unit(rng) < 0.3 ? 0 : unit(rng) * 2 * M_PI;
                const double sx = (unit(rng) < 0.3 ? 1 : 0.3 + 2 * unit(rng)) * (unit(rng) < 0.2 ? -1 : 1);
                const double sy = unit(rng) < 0.3 ? sx : 0.3 + 2 * unit(rng);
                const double alpha = unit(rng) < 0.4 ? 1 : unit(rng);
                const bool tinted = unit(rng) < 0.5;
                // x falls in whole pixels from −30 to 229, and three in ten get a fractional part;
                // y falls in −30 to 169. Tiles therefore spill past the 230 × 170 target and past
                // the clip.
                auto q = quad(std::floor(unit(rng) * 260 - 30) + (unit(rng) < 0.3 ? unit(rng) : 0),
                              std::floor(unit(rng) * 200 - 30), double(rng() % 4), std::cos(angle) * sx,
                              std::sin(angle) * sx, -std::sin(angle) * sy, std::cos(angle) * sy,
                              tinted ? unit(rng) : 1, tinted ? unit(rng) : 1, tinted ? unit(rng) : 1, alpha);
                data.insert(data.end(), q.begin(), q.end());
            }
            // The first pass adds a nearest-neighbour batch and the second a smoothed one, both to
            // the same layer.
            layer->get_graphics()->drawTiles(sheet, data, smooth, FLAGS);
        }
        layer->set_x(3);
        layer->set_y(-2);
        root->addChild(layer);
    }

    rt::Ref<BitmapData> draw() const {
        auto b = rt::make<BitmapData>(230, 170, true, 0x40806040);
        // The clip (2, 3, 220, 160) lies inside the target, so tiles are cut both by the clip and,
        // via the layer offset, by the target edges.
        b->draw(root, nullptr, nullptr, "", rt::make<Rectangle>(2, 3, 220, 160));
        return b;
    }
};

// The first pixel where two equal-sized bitmaps differ, as text; empty when none does.
std::string firstDifference(const rt::Ref<BitmapData>& a, const rt::Ref<BitmapData>& b) {
    // Pixels are compared as stored, row by row through stride(), so a mismatch in any channel,
    // premultiplied or not, is reported with its position.
    for (int y = 0; y < a->get_height(); ++y)
        for (int x = 0; x < a->get_width(); ++x)
            if (a->pixels()[y * a->stride() + x] != b->pixels()[y * b->stride() + x])
                return std::to_string(x) + "," + std::to_string(y);
    return "";
}

}  // namespace

TEST(Tilesheet, NumbersTilesInOrderAndCopiesTheRectangle) {
    auto sheet = rt::make<Tilesheet>(rt::make<BitmapData>(8, 8, true, 0));
    auto r = rt::make<Rectangle>(1, 2, 3, 4);
    // The same Rectangle object added three times still yields three separate tiles, numbered 0, 1
    // and 2.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sheet->addTileRect(r), i);  // the same rectangle adds another tile
    // Moving the caller's rectangle afterwards leaves tile 0 at x = 1, so addTileRect kept a copy.
    r->x = 7;
    EXPECT_EQ(sheet->tile(0)->x, 1);
    EXPECT_EQ(sheet->get_tileCount(), 3);
    // Index 3 is one past the last tile and −1 is negative; both give nullptr rather than a tile.
    EXPECT_EQ(sheet->tile(3), nullptr);
    EXPECT_EQ(sheet->tile(-1), nullptr);
}

// Each case lists pixels (x, y, expected) on the black 12 × 12 target. In the tint case, white
// times (1, 0.5, 0) gives 0xFFFF8000 while red stays red. In the fade case, alpha 0.5 over black
// halves each channel to 0x80. In the last case, (2.6, 0.4) rounds to (3, 0).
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
        // A fresh sprite for each case, so tiles from earlier cases are not drawn again.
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
    // The second call sees x = 5 while the first tile stays at 0. Both green pixels must show,
    // which means the first call copied its data and the second call appended a batch rather than
    // replacing the first.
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
    // In order: unknown tiles 7 and −1, a fractional tile index, NaN x, infinite a, NaN red, x =
    // 1e30, a 1e20 scale, an all-zero matrix, and finally one valid quad at (3, 3). The first six
    // would all have landed on (0, 0), which must stay black.
    for (auto q : {quad(0, 0, 7, 1, 0, 0, 1), quad(0, 0, -1, 1, 0, 0, 1), quad(0, 0, 0.5, 1, 0, 0, 1),
                   quad(nan, 0, 1, 1, 0, 0, 1), quad(0, 0, 1, inf, 0, 0, 1), quad(0, 0, 1, 1, 0, 0, 1, nan),
                   quad(1e30, 0, 1, 1, 0, 0, 1), quad(2, 2, 1, 1e20, 0, 0, 1e20), quad(2, 2, 1, 0, 0, 0, 0),
                   quad(3, 3, 1, 1, 0, 0, 1)})
        data.insert(data.end(), q.begin(), q.end());
    // A single trailing value, shorter than the eleven a record needs.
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
    // The tile's columns −2 and −1 lie outside the image and are skipped, so target x = 4 and 5
    // stay black. Column 0 is the green pixel, landing at x = 6.
    s->get_graphics()->drawTiles(f.sheet, quad(4, 4, outside, 1, 0, 0, 1), false, FLAGS);
    // Target (0, 0) is tile pixel (2, 1), which is image pixel (4, 2), a red one.
    s->get_graphics()->drawTiles(f.sheet, quad(-2, -1, 0, 1, 0, 0, 1), false, FLAGS);
    // With a y scale of 3, the white part starts at (10, 11). The target edge at 12 cuts off the
    // rest.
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
    // cos(2π) is exactly 1, but sin(2π) is a tiny nonzero value. The ASSERT below makes sure the
    // turned matrix really differs from identity.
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
    // The tile is 12 pixels wide after scaling, with white at 0–5 and red at 6–11. At the seam,
    // red is 0xFF on both sides while blue lies strictly between the white and red values.
    std::uint32_t seam = px(sb, 6, 2);
    EXPECT_EQ(seam >> 16 & 0xFF, 0xFFu);
    EXPECT_GT(seam & 0xFF, 0x10u);
    EXPECT_LT(seam & 0xFF, 0xF0u);
}

// For each seed, drawing with 2, 3 or 4 threads must reproduce the one-thread frame bit for bit.
// bandedFrom = 0 forces banding even for these batches.
TEST(DrawTiles, BandsOnSeveralThreadsDrawExactlyTheOneThreadFrame) {
    for (unsigned seed : {1u, 2u, 3u}) {
        RandomScene scene(seed);
        rt::Ref<BitmapData> one, banded;
        {
            UseSettings s(settingsWith(1));
            one = scene.draw();
        }
        for (int threads : {2, 3, 4}) {
            UseSettings s(settingsWith(threads));
            banded = scene.draw();
            EXPECT_EQ(firstDifference(one, banded), "") << "seed " << seed << ", " << threads << " threads";
        }
        // The scene is not trivial: tiles landed, and some of them through a translucent pixel.
        EXPECT_NE(firstDifference(one, RandomScene(seed + 10).draw()), "");
    }
}

TEST(DrawTiles, SmallBatchesStayOnTheCallingThreadAndLargeOnesReuseOnePool) {
    namespace fs = std::filesystem;
    auto threadCount = [] {
        // Each entry in /proc/self/task is one thread of this process, so the count shows whether
        // drawing started any threads.
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{});
    };
    TileRenderer::Settings s = TileRenderer::settings();
    s.threads = 1;
    UseSettings use(s);  // ends any pool an earlier test made
    s.threads = 4;
    // Changed directly rather than through another UseSettings; the destructor of use still
    // restores the earlier settings when the test ends.
    TileRenderer::configure(s);
    Sheet f;
    auto batch = [&](int n) {
        std::vector<double> data;
        for (int i = 0; i < n; ++i) {
            auto q = quad(i % 40, i % 30, 0, 1, 0, 0, 1, 1, 1, 1, 0.5);
            data.insert(data.end(), q.begin(), q.end());
        }
        auto sprite = rt::make<Sprite>();
        sprite->get_graphics()->drawTiles(f.sheet, data, false, FLAGS);
        return sprite;
    };
    const auto before = threadCount();
    // One quad below bandedFrom: three frames must start no thread.
    auto small = batch(int(s.bandedFrom) - 1);
    for (int frame = 0; frame < 3; ++frame) render(small, 64, 64);
    EXPECT_EQ(threadCount(), before);
    auto large = batch(int(s.bandedFrom));
    for (int frame = 0; frame < 3; ++frame) render(large, 64, 64);
    // At bandedFrom, three frames together add exactly three threads, so the pool is made once and
    // then reused rather than rebuilt each frame.
    EXPECT_EQ(threadCount(), before + 3);
}

TEST(DrawTiles, EveryInstructionSetDrawsTheSamePixels) {
    std::size_t count = 0;
    const TileKernels* const* sets = TileKernels::available(count);
    ASSERT_GE(count, 1u);
    // available() lists the kernel sets, and the last one is the one best() returns. sets[0]
    // serves as the reference for the rest.
    EXPECT_EQ(sets[count - 1], &TileKernels::best());
    RandomScene scene(4);
    rt::Ref<BitmapData> generic;
    {
        UseSettings s(settingsWith(1, sets[0]));
        generic = scene.draw();
    }
    for (std::size_t i = 1; i < count; ++i) {
        UseSettings s(settingsWith(1, sets[i]));
        EXPECT_EQ(firstDifference(generic, scene.draw()), "") << sets[i]->name;
        // blendSpan, which BitmapData's merging copies use.
        std::uint32_t dst[37], ref[37], src[37];
        std::mt19937 rng(5);
        for (int k = 0; k < 37; ++k) {
            // About a third of the source alphas are 0, and a third of the rest are 255, so
            // transparent, opaque and translucent pixels are all exercised.
            std::uint32_t a = rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() % 256;
            src[k] = nme::render::premultiply(a << 24 | (rng() & 0xFFFFFF));
            dst[k] = ref[k] = nme::render::premultiply(std::uint32_t(rng()));
        }
        const std::uint16_t plain[4] = {256, 256, 256, 256}, tint[4] = {30, 200, 256, 210};
        for (const std::uint16_t* m : {plain, tint}) {
            nme::render::Mult mult;
            std::copy(m, m + 4, mult.c);
            sets[0]->blendSpan(ref, src, 37, mult);
            sets[i]->blendSpan(dst, src, 37, mult);
            for (int k = 0; k < 37; ++k) ASSERT_EQ(dst[k], ref[k]) << sets[i]->name << " pixel " << k;
        }
    }
}

// Tile 0 starts at image (2, 1), so each edit below lands on a known target pixel: image (2, 1) is
// target (0, 0), (3, 1) is (1, 0) and (4, 2) is (2, 1).
TEST(DrawTiles, ChangesToTheImageShowInTheNextFrame) {
    // The renderer keeps which tile pixels are opaque or empty; every way of changing the image
    // must reach it.
    Sheet f;
    auto s = rt::make<Sprite>();
    s->get_graphics()->drawTiles(f.sheet, quad(0, 0, 0, 1, 0, 0, 1), false, FLAGS);
    EXPECT_EQ(px(render(s), 0, 0), 0xFFFFFFFFu);

    f.image->setPixel32(2, 1, 0);  // now transparent
    EXPECT_EQ(px(render(s), 0, 0), 0xFF000000u);
    f.image->fillRect(rt::make<Rectangle>(2, 1, 1, 1), int(0x80FF0000));  // now translucent
    // Half-alpha red over the black target gives about 0x80 in the red channel.
    EXPECT_TRUE(near(px(render(s), 0, 0), 0xFF800000));
    f.image->fillRect(rt::make<Rectangle>(3, 1, 1, 2), 0);
    EXPECT_EQ(px(render(s), 1, 0), 0xFF000000u);
    auto green = rt::make<BitmapData>(1, 1, false, int(0xFF00FF00));
    f.image->draw(green, rt::make<Matrix>(1, 0, 0, 1, 3, 1));  // drawn with cairo
    EXPECT_EQ(px(render(s), 1, 0), 0xFF00FF00u);
    f.image->copyPixels(green, green->get_rect(), rt::make<Point>(4, 2));
    EXPECT_EQ(px(render(s), 2, 1), 0xFF00FF00u);
}

// Every case uses an all-white opaque image, so any pixel that was drawn at all would stand out
// against the black target. Each case is tried both with and without smoothing.
TEST(DrawTiles, ValuesFarBeyondThePixelsDrawNothingAndStayDefined) {
    // Each draws nothing on the 12 × 12 target, and converts no out-of-range float to an integer.
    const double huge = 1e300;
    struct Case {
        const char* what;
        Rectangle tileRect;
        std::vector<double> data;
        double matrix[6];  // the sprite's, when drawn
    } cases[] = {
        {"a tile rectangle 2e20 wide starting at -1e20", {-1e20, 0, 2e20, 4}, quad(0, 0, 0, 1, 0, 0, 1), {1, 0, 0, 1, 0, 0}},
        {"the same, rotated", {-1e20, 0, 2e20, 4}, quad(0, 0, 0, 0, 1, -1, 0), {1, 0, 0, 1, 0, 0}},
        {"the same, scaled", {-1e20, 0, 2e20, 4}, quad(0, 0, 0, 2, 0, 0, 2), {1, 0, 0, 1, 0, 0}},
        {"a tile rectangle at 1e20", {1e20, 1e20, 4, 2}, quad(0, 0, 0, 0.5, 0, 0, 0.5), {1, 0, 0, 1, 0, 0}},
        {"a quad at 1e30", {2, 1, 4, 2}, quad(1e30, -1e30, 0, 1, 0, 0, 1), {1, 0, 0, 1, 0, 0}},
        {"a sprite matrix moving it by 1e300", {2, 1, 4, 2}, quad(0, 0, 0, 1, 0, 0, 1), {1, 0, 0, 1, huge, huge}},
        {"the same, rotated", {2, 1, 4, 2}, quad(0, 0, 0, 0, 1, -1, 0), {1, 0, 0, 1, -huge, 0}},
        {"a sprite matrix scaling it by 1e300", {2, 1, 4, 2}, quad(1, 1, 0, 1, 0, 0, 1), {huge, 0, 0, huge, 0, 0}},
        {"a quad shrunk by 1e-30", {2, 1, 4, 2}, quad(5, 5, 0, 1e-30, 0, 0, 1e-30), {1, 0, 0, 1, 0, 0}},
        {"a quad stretched by 1e30 on one side", {2, 1, 4, 2}, quad(-1e10, 5, 0, 1e30, 0, 0, 1e-30), {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        auto image = rt::make<BitmapData>(8, 4, true, int(0xFFFFFFFF));
        auto sheet = rt::make<Tilesheet>(image);
        sheet->addTileRect(rt::make<Rectangle>(c.tileRect.x, c.tileRect.y, c.tileRect.width, c.tileRect.height));
        for (bool smooth : {false, true}) {
            auto t = rt::make<Sprite>();
            t->get_graphics()->drawTiles(sheet, c.data, smooth, FLAGS);
            auto b = rt::make<BitmapData>(12, 12, false, int(0xFF000000));
            const double* m = c.matrix;
            b->draw(t, rt::make<Matrix>(m[0], m[1], m[2], m[3], m[4], m[5]));
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) ASSERT_EQ(px(b, x, y), 0xFF000000u) << c.what << " at " << x << "," << y;
        }
    }
}

namespace {

// The blend arithmetic one pixel at a time: premultiplied source scaled by the 0..256 multipliers
// (blue, green, red, alpha), then over the destination with the rounded division by 255; a colour
// scaled past its alpha saturates.
std::uint32_t blendModel(std::uint32_t s, std::uint32_t d, const int m[4]) {
    std::uint32_t scaled[4], out = 0;
    // Each channel is multiplied by m and shifted right by 8: m = 256 keeps a value, and m = 128
    // halves it, so 200 becomes 100.
    for (int c = 0; c < 4; ++c) scaled[c] = ((s >> (8 * c)) & 0xFF) * std::uint32_t(m[c]) >> 8;
    for (int c = 0; c < 4; ++c) {
        // Adding 128 and then taking (t · 257) >> 16 divides by 255 with rounding. For example, d
        // = 255 and source alpha 0 give t = 65153, and the result is 255. A source alpha of 255
        // gives t = 128, and the result is 0.
        const std::uint32_t t = ((d >> (8 * c)) & 0xFF) * (255 - scaled[3]) + 128;
        out |= std::min(scaled[c] + (t * 257 >> 16), 255u) << (8 * c);
    }
    return out;
}

// Maps 0..1 to 0..256 with rounding; values of 1 or more give 256, and 0, negatives and NaN give
// 0. For example, 0.625 gives 160 and 0.3125 gives 80.
int multiplier(double v) { return v > 0 ? v < 1 ? int(v * 256 + 0.5) : 256 : 0; }

}  // namespace

TEST(DrawTiles, UnscaledRowsOfEveryWidthAndClipMatchTheArithmeticPixelByPixel) {
    // Row r of tile 0 holds ink in r + 1 columns from column r % 5 (the last row none): every
    // row width around each instruction set's vector, opaque, translucent and holed rows. Tiles
    // 1..40 are fully opaque, 1 to 40 columns wide. Quads land inside the target and across each
    // of its edges, drawn plain, tinted with alpha 1 (opaque rows written) and faded (blended).
    constexpr int W = 48, ROWS = 41, TW = 64, TH = 48;
    auto image = rt::make<BitmapData>(W, ROWS + 4, true, 0);
    std::mt19937 rng(11);
    for (int r = 0; r < ROWS - 1; ++r)
        for (int x = r % 5; x < r % 5 + r + 1; ++x) {
            // Rows with r % 3 == 0 are opaque, r % 3 == 1 have random alpha from 1 to 254, and r %
            // 3 == 2 are opaque with holes wherever x % 7 == 3. Row r spans columns r % 5 to r % 5
            // + r, so row 39 ends at column 43, inside W.
            std::uint32_t a = r % 3 == 0 ? 255u : r % 3 == 1 ? 1 + std::uint32_t(rng() % 254) : x % 7 == 3 ? 0u : 255u;
            image->setPixel32(x, r, int(a << 24 | (rng() & 0xFFFFFF)));
        }
    image->fillRect(rt::make<Rectangle>(0, ROWS, W, 4), int(0xFF3080C0));
    auto sheet = rt::make<Tilesheet>(image);
    sheet->addTileRect(rt::make<Rectangle>(0, 0, W, ROWS));
    for (int w = 1; w <= 40; ++w) sheet->addTileRect(rt::make<Rectangle>(0, ROWS, w, 4));

    struct Tint {
        double red, green, blue, alpha;
    } const tints[] = {{1, 1, 1, 1}, {0.5, 0.25, 0.75, 1}, {1, 0.5, 1, 0.625}};
    std::vector<double> data;
    auto add = [&](int x, int y, int tile, const Tint& t) {
        auto q = quad(x, y, tile, 1, 0, 0, 1, t.red, t.green, t.blue, t.alpha);
        data.insert(data.end(), q.begin(), q.end());
    };
    // Tile 0 crosses the left edge at (−7, 2), the right edge at (25, 4) because 25 + 48 > 64, the
    // top at (5, −6), and the bottom at (10, 12) because 12 + 41 > 48.
    const int spots[][2] = {{8, 3}, {-7, 2}, {TW - W + 9, 4}, {5, -6}, {10, TH - ROWS + 5}, {-3, -2}, {TW - 20, TH - 9}};
    for (const auto& spot : spots)
        for (const Tint& t : tints) add(spot[0], spot[1], 0, t);
    for (int w = 1; w <= 40; ++w)
        for (const Tint& t : tints) {
            add(int(rng() % TW) - 20, int(rng() % TH) - 2, w, t);
            add(-(w / 2), w, w, t);         // cut by the left edge
            add(TW - w / 2 - 1, w, w, t);   // cut by the right edge
        }

    // Straight translucent background.
    auto background = rt::make<BitmapData>(TW, TH, true, 0);
    for (int y = 0; y < TH; ++y)
        for (int x = 0; x < TW; ++x) background->setPixel32(x, y, int(std::uint32_t(rng())));

    // The model: each quad in order, every tile pixel over the target.
    std::vector<std::uint32_t> expected(std::size_t(TW) * TH);
    for (int y = 0; y < TH; ++y)
        for (int x = 0; x < TW; ++x) expected[std::size_t(y) * TW + x] = background->pixels()[y * background->stride() + x];
    // Each record is eleven values, and quads are applied in order, since later tiles blend over
    // earlier ones.
    for (std::size_t i = 0; i < data.size(); i += 11) {
        const double* q = &data[i];
        const Tilesheet::Tile& tile = *sheet->tile(int(q[2]));
        // Tint and alpha are narrowed to float before the multipliers are taken, and colour is
        // multiplied by alpha. For example, the tint (1, 0.5, 1, 0.625) gives red 160, green 80,
        // blue 160 and alpha 160.
        const double alpha = double(float(q[10]));
        const int m[4] = {multiplier(double(float(q[9])) * alpha), multiplier(double(float(q[8])) * alpha),
                          multiplier(double(float(q[7])) * alpha), multiplier(alpha)};
        for (int v = 0; v < tile.sh; ++v)
            for (int u = 0; u < tile.sw; ++u) {
                // Every position here is a whole number, so truncation places pixels exactly where
                // rounding would.
                const int x = int(q[0]) + u, y = int(q[1]) + v;
                if (x < 0 || y < 0 || x >= TW || y >= TH) continue;
                std::uint32_t& d = expected[std::size_t(y) * TW + x];
                // Both image and target pixels are read in their stored form, which is what the
                // premultiplied blend works on.
                d = blendModel(image->pixels()[(tile.sy + v) * image->stride() + tile.sx + u], d, m);
            }
    }

    std::size_t count = 0;
    const TileKernels* const* sets = TileKernels::available(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Each kernel set draws on a fresh clone of the same background with one thread and must
        // match the model exactly.
        UseSettings use(settingsWith(1, sets[k]));
        auto target = background->clone();
        auto s = rt::make<Sprite>();
        s->get_graphics()->drawTiles(sheet, data, false, FLAGS);
        target->draw(s);
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x)
                ASSERT_EQ(target->pixels()[y * target->stride() + x], expected[std::size_t(y) * TW + x])
                    << sets[k]->name << " at " << x << "," << y;
    }
}

TEST(DrawTiles, ABatchDrawnAgainAfterAnyChangeDrawsTheChange) {
    // The renderer keeps the tiles it placed for a batch and draws them again while everything
    // they came from is unchanged; each change below must show in the very next frame exactly
    // as in a frame drawn after another batch.
    using nme::geom::ColorTransform;
    auto image = rt::make<BitmapData>(30, 20, true, 0);
    std::mt19937 rng(9);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) image->setPixel32(x, y, int(std::uint32_t(rng())));
    auto sheet = rt::make<Tilesheet>(image);
    sheet->addTileRect(rt::make<Rectangle>(0, 0, 30, 20));
    sheet->addTileRect(rt::make<Rectangle>(3, 2, 11, 9));
    std::vector<double> data;
    for (int i = 0; i < 40; ++i) {
        auto q = quad(double(i * 5 % 70) - 10, double(i * 7 % 50) - 8, i % 2, 1, 0, 0, 1, 0.9, 0.6, 0.8, 0.7);
        data.insert(data.end(), q.begin(), q.end());
    }
    // The inputs of one frame. draw clears the graphics and adds the batch again every time, so an
    // unchanged Frame gives the renderer the same batch each frame.
    struct Frame {
        std::vector<double> data = {};
        rt::Ref<Matrix> matrix = nullptr;
        rt::Ref<ColorTransform> colour = nullptr;
        rt::Ref<Rectangle> clip = nullptr;
        int threads = 1;
    };
    auto draw = [&](const rt::Ref<Sprite>& s, const Frame& f) {
        UseSettings use(settingsWith(f.threads));
        s->get_graphics()->clear();
        s->get_graphics()->drawTiles(sheet, f.data, false, FLAGS);
        auto b = rt::make<BitmapData>(64, 48, true, 0x40806040);
        b->draw(s, f.matrix, f.colour, "", f.clip);
        return b;
    };
    struct Case {
        const char* what;
        std::function<void(Frame&)> change;
        // When shows is false, the change must not alter the pixels at all, yet the frame must
        // still equal one drawn from scratch.
        bool shows = true;
    } cases[] = {
        {"one quad moved", [](Frame& f) { f.data[11 * 17] += 1; }},
        {"one quad faded", [](Frame& f) { f.data[11 * 23 + 10] = 0.3; }},
        {"one quad's tile", [](Frame& f) { f.data[11 * 5 + 2] = 1 - f.data[11 * 5 + 2]; }},
        {"the last quad dropped", [](Frame& f) { f.data.resize(f.data.size() - 11); }},
        {"moved by the sprite matrix", [](Frame& f) { f.matrix = rt::make<Matrix>(1, 0, 0, 1, 3, -2); }},
        {"scaled by the sprite matrix", [](Frame& f) { f.matrix = rt::make<Matrix>(1.5, 0, 0, 1, 0, 0); }},
        {"tinted", [](Frame& f) { f.colour = rt::make<ColorTransform>(0.5, 1, 1, 0.8); }},
        {"clipped", [](Frame& f) { f.clip = rt::make<Rectangle>(5, 4, 40, 30); }},
        {"drawn in bands", [](Frame& f) { f.threads = 3; }, false},
        {"the image changed", [&](Frame&) { image->fillRect(rt::make<Rectangle>(0, 0, 30, 4), int(0xFF102030)); }},
        // The sheet works out its tiles' coverage again, elsewhere in memory.
        {"a tile added", [&](Frame&) {
             // Fifty extra tiles make the sheet rebuild its tile data. The existing tiles keep
             // their rectangles, so the picture must not change.
             for (int i = 0; i < 50; ++i) sheet->addTileRect(rt::make<Rectangle>(1, 1, 5, 5));
         }, false},
    };
    auto other = rt::make<Sprite>();
    auto s = rt::make<Sprite>();
    for (const Case& c : cases) {
        // A fresh copy of data for each case, so edits to quads do not carry over. Changes to
        // image and sheet do carry over into later cases.
        Frame f{data};
        draw(s, f);
        // The second draw of an unchanged frame is the one that can come from the kept tiles, and
        // it is the "before" picture.
        const auto before = draw(s, f);
        c.change(f);
        const auto next = draw(s, f);
        draw(other, Frame{quad(0, 0, 1, 1, 0, 0, 1)});  // another batch in between
        // Drawing again after another batch must give exactly what the first frame after the
        // change gave.
        EXPECT_EQ(firstDifference(next, draw(s, f)), "") << c.what;
        if (c.shows) {
            EXPECT_NE(firstDifference(next, before), "") << c.what << " changed nothing";
        }
    }
}

TEST(DrawTiles, BlendSpanMatchesTheArithmeticOnSpansOfAnyLength) {
    // BitmapData's merging copies blend whole bitmap rows through blendSpan; its plain form skips
    // runs of transparent pixels and copies runs of opaque ones. Runs of 16 of each, and mixed,
    // over rows long enough that lane masks are worked out from counts past 255.
    std::mt19937 rng(21);
    const int lengths[] = {1, 3, 15, 16, 17, 37, 255, 256, 257, 300, 529};
    const int plain[4] = {256, 256, 256, 256}, tint[4] = {30, 200, 256, 210};
    std::size_t count = 0;
    const TileKernels* const* sets = TileKernels::available(count);
    for (int n : lengths)
        for (const int* m : {plain, tint}) {
            const auto size = std::size_t(n);
            std::vector<std::uint32_t> src(size), background(size), expected(size);
            for (int k = 0; k < n; ++k) {
                // Runs of 16 pixels cycle through transparent, opaque and random alpha: run 0
                // covers pixels 0–15, run 1 covers 16–31, run 2 covers 32–47, and the cycle
                // repeats.
                const int run = (k / 16) % 3;
                const std::uint32_t a = run == 0 ? 0u : run == 1 ? 255u : std::uint32_t(rng() % 256);
                src[std::size_t(k)] = nme::render::premultiply(a << 24 | (std::uint32_t(rng()) & 0xFFFFFF));
                background[std::size_t(k)] = nme::render::premultiply(std::uint32_t(rng()));
                expected[std::size_t(k)] = blendModel(src[std::size_t(k)], background[std::size_t(k)], m);
            }
            nme::render::Mult mult;
            for (int c = 0; c < 4; ++c) mult.c[c] = std::uint16_t(m[c]);
            for (std::size_t i = 0; i < count; ++i) {
                std::vector<std::uint32_t> dst = background;
                // Every kernel set, the first included, is checked against blendModel directly
                // rather than against another set.
                sets[i]->blendSpan(dst.data(), src.data(), n, mult);
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ(dst[std::size_t(k)], expected[std::size_t(k)])
                        << sets[i]->name << ", " << n << " pixels, " << (m == plain ? "plain" : "tinted") << ", pixel " << k;
            }
        }
}
