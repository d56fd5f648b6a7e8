/*
 * Exercises BitmapData as a pixel buffer: construction and its size limits, exact fills,
 * single-pixel access, copyPixels with clipping, merging and an alpha bitmap, cloning and
 * disposal, colour transforms, drawing through matrices and blend modes, PNG saving and loading,
 * and wrapping pixels owned elsewhere. Each test builds small bitmaps, writes known ARGB values
 * and reads single pixels back through px, or through near where rounding may shift a channel. The
 * loading tests capture trace lines by replacing the trace function after rt::resetStatics, then
 * put the previous one back. Temporary files are named by tempPath and removed by the test that
 * made them.
 */
#include <gtest/gtest.h>

#include "PixelAssert.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "nme/display/BitmapData.h"
#include "nme/display/BlendMode.h"
#include "nme/io/LoadFailure.h"
#include "rt/StaticState.h"
#include "rt/Trace.h"

using nme::display::BitmapData;
using nme::display::BlendMode;
using nme::geom::ColorTransform;
using nme::geom::Matrix;
using nme::geom::Point;
using nme::geom::Rectangle;

using pixeltest::near;
using pixeltest::px;

namespace {

// Shorthand for the rectangle refs that fillRect, copyPixels and colorTransform take.
rt::Ref<Rectangle> rect(double x, double y, double w, double h) { return rt::make<Rectangle>(x, y, w, h); }

// The process id in the name keeps test processes that run at the same time from sharing a file;
// each caller removes what it writes.
std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("nme_bitmap_test_" + std::to_string(::getpid()) + "_" + name);
}

}  // namespace

// Each case checks the fill at the far corner (w - 1, h - 1), so the fill must reach the whole
// bitmap. An opaque bitmap replaces the alpha byte and keeps the colour: 0x12345678 reads back as
// 0xFF345678. A transparent fill with alpha 0 keeps no colour: 0x00123456 reads back as 0.
TEST(BitmapData, ConstructionFillsAndKeepsOpaqueBitmapsOpaque) {
    struct Case {
        int w, h;
        bool transparent;
        std::uint32_t fill, expected;
    } cases[] = {
        {4, 4, false, 0x00000000, 0xFF000000},  // opaque: alpha forced to 255
        {3, 2, true, 0x80FF0000, 0x80FF0000},
        {2, 2, true, 0x7FFFFFFF, 0x7FFFFFFF},
        {1, 1, true, 0x00123456, 0x00000000},  // nothing survives alpha 0
        {5, 1, false, 0x12345678, 0xFF345678},
    };
    for (const Case& c : cases) {
        // The colour parameter is an int, so values with the top bit set go through int():
        // 0xFF000000 becomes a negative int with the same bits.
        auto b = rt::make<BitmapData>(c.w, c.h, c.transparent, int(c.fill));
        EXPECT_EQ(b->get_width(), c.w);
        EXPECT_EQ(b->get_height(), c.h);
        EXPECT_EQ(px(b, c.w - 1, c.h - 1), c.expected) << std::hex << c.fill;
    }
}

// A zero or negative side gives a 0 x 0 bitmap. Every operation on it does nothing: writes are
// dropped and reads give 0. Used as a source, it leaves the other bitmap's red fill as it was. It
// also cannot be saved as a PNG.
TEST(BitmapData, EmptyAndNegativeSizesGiveAnEmptyBitmapThatAcceptsEverything) {
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}, {-3, 4}, {4, -1}}) {
        auto b = rt::make<BitmapData>(w, h, true, 0);
        auto other = rt::make<BitmapData>(4, 4, true, int(0xFFFF0000));
        EXPECT_EQ(b->get_width(), 0);
        EXPECT_EQ(b->get_height(), 0);
        b->fillRect(rect(0, 0, 10, 10), -1);
        b->setPixel32(0, 0, -1);
        EXPECT_EQ(b->getPixel32(0, 0), 0);
        b->copyPixels(other, other->get_rect(), rt::make<Point>(), nullptr, nullptr, true);
        b->draw(other);
        b->colorTransform(rect(0, 0, 1, 1), rt::make<ColorTransform>());
        other->copyPixels(b, rect(0, 0, 4, 4), rt::make<Point>(), nullptr, nullptr, false);
        other->draw(b);
        EXPECT_EQ(px(other, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(b->clone()->get_width(), 0);
        EXPECT_FALSE(b->savePNG(tempPath("empty.png").string()));
    }
}

// A side beyond MAX_SIDE throws rt::Error, and so do both square sizes listed. 4000 x 4000 must
// still be accepted.
TEST(BitmapData, AbsurdSizesAreRefused) {
    for (auto [w, h] : {std::pair{100000, 100000}, {BitmapData::MAX_SIDE + 1, 1}, {1, BitmapData::MAX_SIDE + 1},
                        {10000, 10000}}) {
        EXPECT_THROW(rt::make<BitmapData>(w, h, true, 0), rt::Error) << w << " x " << h;
    }
    // The largest canvas buffer the engine makes still fits.
    EXPECT_EQ(rt::make<BitmapData>(4000, 4000, true, 0)->get_width(), 4000);
}

// get_rect hands out a new Rectangle on each call, so changing one leaves the bitmap's size and
// later rects alone.
TEST(BitmapData, RectIsAFreshCopyEveryTime) {
    auto b = rt::make<BitmapData>(7, 3, true, 0);
    auto r = b->get_rect();
    r->width = 99;
    EXPECT_EQ(b->get_rect()->width, 7);
    EXPECT_EQ(b->get_rect()->height, 3);
}

// The fill replaces the alpha as well: the translucent white does not blend with the blue beneath
// it. The rect (2, 2, 3, 3) covers pixels 2 to 4, so (5, 5) and (1, 2) keep their blue.
TEST(BitmapData, FillRectReplacesPixelsExactlyAndClips) {
    auto b = rt::make<BitmapData>(8, 8, true, int(0xFF0000FF));
    b->fillRect(rect(2, 2, 3, 3), int(0x7FFFFFFF));  // replaced, not blended
    EXPECT_EQ(px(b, 2, 2), 0x7FFFFFFFu);
    EXPECT_EQ(px(b, 4, 4), 0x7FFFFFFFu);
    EXPECT_EQ(px(b, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(px(b, 1, 2), 0xFF0000FFu);

    // This rect spans x 6 to 105 and y -4 to 1; clipped to the bitmap it covers x 6 to 7 and y 0
    // to 1, so (6, 2) stays blue.
    b->fillRect(rect(6, -4, 100, 6), int(0xFF00FF00));  // partly outside
    EXPECT_EQ(px(b, 7, 0), 0xFF00FF00u);
    EXPECT_EQ(px(b, 6, 1), 0xFF00FF00u);
    EXPECT_EQ(px(b, 6, 2), 0xFF0000FFu);

    auto before = b->clone();
    // A negative width, a zero width, a NaN corner and a rect wholly outside the bitmap each leave
    // every pixel equal to the clone taken before.
    for (auto r : {rect(1, 1, -2, 3), rect(1, 1, 0, 3), rect(std::nan(""), 0, 2, 2), rect(20, 20, 3, 3)}) {
        b->fillRect(r, int(0xFFFFFFFF));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(px(b, x, y), px(before, x, y));
    }
}

TEST(BitmapData, SetAndGetPixelsRoundTrip) {
    auto b = rt::make<BitmapData>(4, 4, true, 0);
    // Opaque values come back exactly; translucent ones within 1 per channel.
    const std::uint32_t values[] = {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0x80FF8040, 0x40102030, 0xC0ABCDEF, 0x01FFFFFF};
    // Fully opaque values are compared exactly. Alphas from 0x40 to 0xFE are compared with near,
    // and for alphas below 0x40 only the alpha byte is compared.
    for (std::uint32_t v : values) {
        b->setPixel32(1, 1, int(v));
        if ((v >> 24) == 0xFF)
            EXPECT_EQ(px(b, 1, 1), v);
        else if ((v >> 24) >= 0x40)
            EXPECT_TRUE(near(px(b, 1, 1), v));
        else
            EXPECT_EQ(px(b, 1, 1) >> 24, v >> 24);
    }
    // Writes outside 0..3 on either axis are ignored, and reads there give 0.
    b->setPixel32(-1, 0, -1);
    b->setPixel32(4, 0, -1);
    b->setPixel32(0, 4, -1);
    EXPECT_EQ(b->getPixel32(-1, 0), 0);
    EXPECT_EQ(b->getPixel32(4, 4), 0);

    // setPixel changes the colour and keeps the alpha; getPixel drops the alpha.
    b->setPixel32(2, 2, int(0xFF010203));
    // setPixel ignores the alpha byte it is given (0x00 here) and keeps the pixel's existing 0xFF.
    b->setPixel(2, 2, 0x00ABCDEF);
    EXPECT_EQ(px(b, 2, 2), 0xFFABCDEFu);
    EXPECT_EQ(b->getPixel(2, 2), 0xABCDEF);

    // An opaque bitmap forces alpha 255 on setPixel32 as well: 0x00FF0000 is stored as 0xFFFF0000.
    auto opaque = rt::make<BitmapData>(2, 2, false, 0);
    opaque->setPixel32(0, 0, 0x00FF0000);
    EXPECT_EQ(px(opaque, 0, 0), 0xFFFF0000u);
}

// Without merge, even translucent and zero-alpha source pixels are written as they are. Source
// pixel (i % 4, i / 4) lands at (1 + i % 4, 2 + i / 4), while (0, 2) to the left of the copy and
// (1, 4) below it keep the blue fill.
TEST(BitmapData, CopyPixelsWithoutMergeCopiesExactly) {
    auto src = rt::make<BitmapData>(4, 4, true, 0);
    const std::uint32_t values[] = {0xFF102030, 0x7FFFFFFF, 0x00000000, 0xFFFFFFFF, 0x80FF0000, 0xFF00FF00};
    for (int i = 0; i < 6; ++i) src->setPixel32(i % 4, i / 4, int(values[i]));
    auto dst = rt::make<BitmapData>(6, 6, true, int(0xFF0000FF));
    dst->copyPixels(src, rect(0, 0, 4, 2), rt::make<Point>(1, 2));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px(dst, 1 + i % 4, 2 + i / 4), px(src, i % 4, i / 4)) << i;
    EXPECT_EQ(px(dst, 0, 2), 0xFF0000FFu);
    EXPECT_EQ(px(dst, 1, 4), 0xFF0000FFu);
}

// With a = 128/255 ≈ 0.502, red is 255a = 0x80 and blue is 255(1 − a) = 0x7F, which gives
// 0xFF80007F. Over a fully clear destination the source comes through as it was.
TEST(BitmapData, CopyPixelsWithMergeBlendsSourceOver) {
    auto src = rt::make<BitmapData>(1, 1, true, int(0x80FF0000));
    auto dst = rt::make<BitmapData>(1, 1, false, int(0xFF0000FF));
    dst->copyPixels(src, src->get_rect(), rt::make<Point>(), nullptr, nullptr, true);
    // a = 128/255: red = 255a, blue = 255(1 − a).
    EXPECT_TRUE(near(px(dst, 0, 0), 0xFF80007F));

    auto clear = rt::make<BitmapData>(1, 1, true, 0);
    clear->copyPixels(src, src->get_rect(), rt::make<Point>(), nullptr, nullptr, true);
    EXPECT_TRUE(near(px(clear, 0, 0), 0x80FF0000));
}

// Each source pixel carries y * 16 + x in its blue channel, so a probed value names the source
// pixel it came from: 0x33 is source (3, 3). For the rect (2, 2, 10, 10), destination (1, 1) gets
// source (3, 3). The point 4.6 rounds to 5, so destination (4, 0) keeps its blue and (5, 0) gets
// source (0, 0).
TEST(BitmapData, CopyPixelsClipsSourceAndDestination) {
    auto src = rt::make<BitmapData>(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src->setPixel32(x, y, int(0xFF000000u | std::uint32_t(y * 16 + x)));
    struct Case {
        Rectangle r;
        Point at;
        int probeX, probeY;
        std::uint32_t expected;
    } cases[] = {
        {{-2, -2, 4, 4}, {0, 0}, 2, 2, 0xFF000000},   // source corner lies outside: the part inside moves with it
        {{-2, -2, 4, 4}, {0, 0}, 1, 1, 0xFF0000FF},   // untouched
        {{0, 0, 4, 4}, {-3, -3}, 0, 0, 0xFF000033},   // destination corner outside
        {{2, 2, 10, 10}, {0, 0}, 1, 1, 0xFF000033},   // source rectangle beyond the source
        {{0, 0, 4, 4}, {4.6, 0}, 4, 0, 0xFF0000FF},   // fractional point rounds to 5
        {{0, 0, 4, 4}, {4.6, 0}, 5, 0, 0xFF000000},
        // Beyond the Int range: nothing lands, and nothing overflows on the way.
        {{0, 0, 4, 4}, {1e300, 0}, 0, 0, 0xFF0000FF},
        {{0, 0, 4, 4}, {-1e300, 0}, 0, 0, 0xFF0000FF},
        {{0, 0, 4, 4}, {0, 3e9}, 0, 0, 0xFF0000FF},
        {{-1e300, 0, 2e300, 4}, {0, 0}, 0, 0, 0xFF0000FF},  // its pixels lie 1e300 right of its corner
        {{0, 1e20, 4, 4}, {0, 0}, 0, 0, 0xFF0000FF},
    };
    // Each case starts from a new blue destination, so no case sees another's writes.
    for (const Case& c : cases) {
        auto dst = rt::make<BitmapData>(8, 8, true, int(0xFF0000FF));
        dst->copyPixels(src, rt::make<Rectangle>(c.r.x, c.r.y, c.r.width, c.r.height), rt::make<Point>(c.at.x, c.at.y));
        EXPECT_EQ(px(dst, c.probeX, c.probeY), c.expected) << c.r.x << "," << c.at.x;
    }
}

// The two source pixels land at x 1 and 2. Source pixel i takes its alpha from the alpha bitmap at
// alphaAt + i, whose alphas are 0, 0x80 and 0xFF. From (1, 0), source 0 gets 0x80 and reads
// 0x80102030, and source 1 gets 0xFF. Without merge, an alpha of 0 writes a clear pixel. With
// merge and alpha 0 everywhere, the destination's 0x40FFFFFF stays.
TEST(BitmapData, CopyPixelsThroughAnAlphaBitmap) {
    auto src = rt::make<BitmapData>(2, 1, true, 0);
    src->setPixel32(0, 0, int(0xFF102030));
    src->setPixel32(1, 0, int(0xFF405060));
    auto alpha = rt::make<BitmapData>(3, 1, true, 0);
    alpha->setPixel32(1, 0, int(0x80FFFFFF));
    alpha->setPixel32(2, 0, int(0xFFFFFFFF));
    struct Case {
        const char* what;
        Point alphaAt;
        bool merge;
        std::uint32_t expected[4];
    } cases[] = {
        {"alpha read from (1, 0) on", {1, 0}, false, {0, 0x80102030, 0xFF405060, 0}},
        {"alpha read from (0, 0) on", {0, 0}, false, {0, 0, 0x80405060, 0}},
        {"beyond the alpha bitmap alpha is 0", {2, 0}, false, {0, 0xFF102030, 0, 0}},
        // Beyond the Int range: alpha 0 everywhere, and nothing overflows on the way.
        {"at 1e300", {1e300, 0}, false, {0, 0, 0, 0}},
        {"at -1e300", {0, -1e300}, false, {0, 0, 0, 0}},
        {"at 1e300, merged", {1e300, 0}, true, {0x40FFFFFF, 0x40FFFFFF, 0x40FFFFFF, 0x40FFFFFF}},
    };
    for (const Case& c : cases) {
        auto dst = rt::make<BitmapData>(4, 1, true, int(0x40FFFFFF));
        dst->copyPixels(src, src->get_rect(), rt::make<Point>(1, 0), alpha, rt::make<Point>(c.alphaAt.x, c.alphaAt.y),
                        c.merge);
        for (int x = 0; x < 4; ++x) {
            // Positions 0 and 3 lie outside the two-pixel copy placed at x = 1, so they keep the
            // fill.
            const std::uint32_t expected = x == 0 || x == 3 ? 0x40FFFFFFu : c.expected[x];
            EXPECT_TRUE(near(px(dst, x, 0), expected)) << c.what << " at " << x;
        }
    }
}

// The copy reads the pixels as they were before it, so each of x 1 to 4 gets its left neighbour's
// old value (0 to 3). A copy that read its own writes would give 0 at every one of these.
TEST(BitmapData, CopyPixelsWithinOneBitmapReadsTheOriginal) {
    auto b = rt::make<BitmapData>(5, 1, true, 0);
    for (int x = 0; x < 5; ++x) b->setPixel32(x, 0, int(0xFF000000u | std::uint32_t(x)));
    b->copyPixels(b, rect(0, 0, 4, 1), rt::make<Point>(1, 0));
    for (int x = 1; x < 5; ++x) EXPECT_EQ(px(b, x, 0), 0xFF000000u | std::uint32_t(x - 1));
}

// After dispose the bitmap reads as empty, a fill on it does nothing, and drawing it onto the
// clone leaves the clone's pixels as they were.
TEST(BitmapData, CloneIsIndependentAndDisposeEmpties) {
    auto b = rt::make<BitmapData>(3, 3, true, int(0xFF112233));
    auto c = b->clone();
    b->setPixel32(0, 0, 0);
    EXPECT_EQ(px(c, 0, 0), 0xFF112233u);
    b->dispose();
    EXPECT_EQ(b->get_width(), 0);
    EXPECT_EQ(b->getPixel32(1, 1), 0);
    b->fillRect(rect(0, 0, 3, 3), -1);
    c->draw(b);
    EXPECT_EQ(px(c, 1, 1), 0xFF112233u);
}

// The alpha multiplier 0.5 turns 255 into 0x7F. The second transform takes multipliers 0.5, 0, 1,
// 1 and offsets 0, 16, -300, 0: red 255 × 0.5 ≈ 0x7F, green 0 + 16 = 0x10, and blue 255 − 300 is
// clamped to 0. Pixel 3 keeps the alpha 0xFF, since the first transform's rect does not reach it.
TEST(BitmapData, ColorTransformOverARectangle) {
    auto b = rt::make<BitmapData>(4, 1, true, int(0xFFFFFFFF));
    b->colorTransform(rect(0, 0, 2, 1), rt::make<ColorTransform>(1, 1, 1, 0.5));
    EXPECT_EQ(px(b, 0, 0), 0x7FFFFFFFu);
    EXPECT_EQ(px(b, 2, 0), 0xFFFFFFFFu);
    b->colorTransform(b->get_rect(), rt::make<ColorTransform>(0.5, 0, 1, 1, 0, 16, -300, 0));
    EXPECT_TRUE(near(px(b, 3, 0), 0xFF7F1000));
}

// Red encodes x and blue encodes y, so every pixel is distinct. The first matrix maps a pixel
// centre x + 0.5 to w − x − 0.5, which is pixel w − 1 − x. The last draw argument turns smoothing
// off, so each mapping must be exact.
TEST(BitmapData, DrawWithAMirrorMatrixAndNoSmoothingMapsPixelsExactly) {
    const int w = 7, h = 3;
    auto src = rt::make<BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src->setPixel32(x, y, int(0xFF000000u | std::uint32_t(x * 30) << 16 | std::uint32_t(y * 70)));
    struct Case {
        Matrix m;
        int (*mapX)(int);
        int (*mapY)(int);
    } cases[] = {
        {{-1, 0, 0, 1, w, 0}, [](int x) { return w - 1 - x; }, [](int y) { return y; }},
        {{1, 0, 0, -1, 0, h}, [](int x) { return x; }, [](int y) { return h - 1 - y; }},
        {{-1, 0, 0, -1, w, h}, [](int x) { return w - 1 - x; }, [](int y) { return h - 1 - y; }},
    };
    for (const Case& c : cases) {
        auto dst = rt::make<BitmapData>(w, h, true, 0);
        dst->draw(src, rt::make<Matrix>(c.m.a, c.m.b, c.m.c, c.m.d, c.m.tx, c.m.ty), nullptr, "", nullptr, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(px(dst, x, y), px(src, c.mapX(x), c.mapY(y))) << x << "," << y;
    }
}

// The tint keeps only red: 0x80FFFFFF becomes 0x80FF0000, which over opaque black gives red 0x80,
// that is 0xFF800000. The clip rect (0, 0, 2, 4) keeps column 2 black.
TEST(BitmapData, DrawBlendsTintsAndClips) {
    auto src = rt::make<BitmapData>(4, 4, true, int(0x80FFFFFF));
    auto dst = rt::make<BitmapData>(4, 4, false, int(0xFF000000));
    dst->draw(src, nullptr, rt::make<ColorTransform>(1, 0, 0, 1), "", rect(0, 0, 2, 4));
    EXPECT_TRUE(near(px(dst, 0, 0), 0xFF800000));
    EXPECT_EQ(px(dst, 2, 0), 0xFF000000u);

    // A translation by whole pixels lands exactly.
    auto dot = rt::make<BitmapData>(1, 1, true, int(0xFF00FF00));
    dst->draw(dot, rt::make<Matrix>(1, 0, 0, 1, 3, 2));
    EXPECT_EQ(px(dst, 3, 2), 0xFF00FF00u);
    EXPECT_EQ(px(dst, 3, 1), 0xFF000000u);
}

// MULTIPLY onto white gives the source's colour. Onto grey 0x80 each channel becomes roughly
// source × 0x80 / 255: 0x80 → 0x40, 0x40 → 0x20 and 0x20 → 0x10.
TEST(BitmapData, MultiplyAndInvertBlendModes) {
    // MULTIPLY: each channel of the target times the source's, over an opaque target.
    auto colour = rt::make<BitmapData>(2, 1, true, int(0xFF804020));
    auto white = rt::make<BitmapData>(2, 1, true, int(0xFFFFFFFF));
    white->draw(colour, nullptr, nullptr, BlendMode::MULTIPLY);
    EXPECT_TRUE(near(px(white, 0, 0), 0xFF804020));
    auto grey = rt::make<BitmapData>(2, 1, false, int(0xFF808080));
    grey->draw(colour, nullptr, nullptr, BlendMode::MULTIPLY);
    EXPECT_TRUE(near(px(grey, 0, 0), 0xFF402010));

    // INVERT: the target's colours become their complements where the source covers.
    auto b = rt::make<BitmapData>(2, 1, true, int(0xFF102030));
    b->setPixel32(1, 0, int(0xFFFFFFFF));
    // The bitmap draws onto itself. Its channels 0x10, 0x20 and 0x30 become 0xEF, 0xDF and 0xCF,
    // and white becomes black.
    b->draw(b, nullptr, nullptr, BlendMode::INVERT);
    EXPECT_TRUE(near(px(b, 0, 0), 0xFFEFDFCF));
    EXPECT_TRUE(near(px(b, 1, 0), 0xFF000000));

    // The overlay recipe: logo multiplied onto white, inverted in place, alpha halved.
    auto overlay = rt::make<BitmapData>(6, 6, true, int(0xFFFFFFFF));
    auto logo = rt::make<BitmapData>(2, 2, true, int(0xFF3366CC));
    overlay->draw(logo, rt::make<Matrix>(1, 0, 0, 1, 2, 2), nullptr, BlendMode::MULTIPLY);
    overlay->draw(overlay, nullptr, nullptr, BlendMode::INVERT);
    overlay->colorTransform(overlay->get_rect(), rt::make<ColorTransform>(1, 1, 1, 0.5));
    EXPECT_TRUE(near(px(overlay, 0, 0), 0x7F000000));
    EXPECT_TRUE(near(px(overlay, 2, 2), 0x7FCC9933, 2));
}

// The opaque pixel survives the round trip exactly, the translucent one within 2, and an untouched
// pixel stays 0. Saving into a folder that does not exist returns false.
TEST(BitmapData, PngRoundTrip) {
    auto b = rt::make<BitmapData>(5, 3, true, 0);
    b->setPixel32(0, 0, int(0xFF123456));
    b->setPixel32(4, 2, int(0x80FF8040));
    auto path = tempPath("roundtrip.png");
    ASSERT_TRUE(b->savePNG(path.string()));
    auto loaded = BitmapData::load(path.string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_width(), 5);
    EXPECT_EQ(loaded->get_height(), 3);
    EXPECT_EQ(px(loaded, 0, 0), 0xFF123456u);
    EXPECT_TRUE(near(px(loaded, 4, 2), 0x80FF8040, 2));
    EXPECT_EQ(px(loaded, 1, 1), 0u);
    std::filesystem::remove(path);
    EXPECT_FALSE(b->savePNG("/nonexistent-dir/x.png"));
}

TEST(BitmapData, MissingOrCorruptPngLoadsAsNull) {
    auto good = rt::make<BitmapData>(16, 16, true, int(0xFF336699));
    auto path = tempPath("good.png");
    ASSERT_TRUE(good->savePNG(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_GT(bytes.size(), 60u);

    // Each call gives its own copy with a single byte changed, so the cases do not affect one
    // another.
    auto withByte = [&](std::size_t at, std::uint8_t v) {
        auto copy = bytes;
        copy[at] = v;
        return copy;
    };
    auto hugeHeader = bytes;
    // In a PNG, bytes 16 to 23 are the IHDR width and height. 0x7F7F7F7F is 2139062143 pixels, and
    // the expected reason names that size even though the edited header no longer matches its
    // checksum.
    for (int i = 16; i < 24; ++i) hugeHeader[std::size_t(i)] = 0x7F;  // width and height near 2^31
    std::vector<std::vector<std::uint8_t>> corrupt = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)),
        withByte(bytes.size() - 20, 0x55),  // damaged image data
        withByte(19, 17),                   // IHDR no longer matches its checksum
        hugeHeader,
    };
    // Each file that fails is named once in a trace line with the reason.
    rt::resetStatics();
    std::vector<std::string> lines;
    // The capture keeps each trace value as text, so the reasons below can be compared as strings.
    auto previous = rt::setTraceFunction([&](const rt::Dynamic& v, const rt::PosInfo&) { lines.push_back(v.toString()); });
    const char* reasons[] = {"not a PNG file", "not a PNG file", "not a PNG file", "corrupt PNG data",
                             "corrupt PNG data", "corrupt PNG data", "too large: 2139062143 x 2139062143 pixels"};
    // One expected reason for each corrupt input, in the same order.
    ASSERT_EQ(std::size(reasons), corrupt.size());
    for (std::size_t i = 0; i < corrupt.size(); ++i) {
        // Trace lines from loading the bytes are dropped by the lines.clear() below; only the file
        // loads are checked for their line.
        EXPECT_FALSE(BitmapData::loadFromBytes(corrupt[i].data(), corrupt[i].size())) << "case " << i;
        auto file = tempPath("corrupt" + std::to_string(i) + ".png");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(corrupt[i].data()),
                                                    std::streamsize(corrupt[i].size()));
        lines.clear();
        // Loading the same failing file twice must leave a single trace line, so each failing file
        // is reported only once.
        EXPECT_FALSE(BitmapData::load(file.string())) << "file case " << i;
        EXPECT_FALSE(BitmapData::load(file.string())) << "file case " << i;
        ASSERT_EQ(lines.size(), 1u) << "file case " << i;
        EXPECT_EQ(lines[0].rfind("Cannot load image \"" + file.string() + "\": " + reasons[i], 0), 0u) << lines[0];
        std::filesystem::remove(file);
    }
    lines.clear();
    auto pipe = tempPath("pipe.png");
    // A named pipe: a load that opened it would block until a writer came. It must be refused as
    // not a regular file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(BitmapData::load(tempPath("missing.png").string()));
    EXPECT_FALSE(BitmapData::load(folder));
    EXPECT_FALSE(BitmapData::load(pipe.string()));  // refused at once, not waited on
    std::filesystem::remove(pipe);
    rt::setTraceFunction(previous);
    // A missing file is reported with the system's error text, while a folder and a pipe both get
    // "not a regular file".
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Cannot load image \"" + tempPath("missing.png").string() + "\": No such file or directory",
                         "Cannot load image \"" + folder + "\": not a regular file",
                         "Cannot load image \"" + pipe.string() + "\": not a regular file",
                     }));
    // The unaltered bytes still load, so each failure above comes from its edit.
    EXPECT_TRUE(BitmapData::loadFromBytes(bytes.data(), bytes.size()));
}

// The buffer is 6 pixels wide and 4 rows high. The bitmap starts at index 1 with width 4, height 3
// and stride 6, so its pixel (x, y) is index 1 + 6y + x. The fill covers (1, 1) and (2, 1), which
// are indices 8 and 9, and leaves index 10, its pixel (3, 1), alone. The bitmap is opaque, so
// 0x00AABBCC is stored as 0xFFAABBCC.
TEST(BitmapData, AWrappedBitmapDrawsIntoPixelsItDoesNotOwnAndRefusesWhatItCannotBe) {
    std::vector<std::uint32_t> pixels(6 * 4, 0x12345678u);
    {
        auto b = BitmapData::wrap(pixels.data() + 1, 4, 3, 6);
        b->fillRect(rt::make<Rectangle>(1, 1, 2, 1), 0x00AABBCC);
        EXPECT_EQ(std::uint32_t(b->getPixel32(1, 1)), 0xFFAABBCCu);  // opaque
        EXPECT_EQ(pixels[1 + 6 + 1], 0xFFAABBCCu);
        EXPECT_EQ(pixels[1 + 6 + 3], 0x12345678u);
    }
    // The bitmap was destroyed at the end of the block, but the vector still holds what it wrote.
    EXPECT_EQ(pixels[1 + 6 + 1], 0xFFAABBCCu);  // the pixels outlive the bitmap
    struct Case {
        std::uint32_t* pixels;
        int w, h, stride;
    } bad[] = {{nullptr, 4, 3, 6}, {pixels.data(), 0, 3, 6}, {pixels.data(), 4, -1, 6}, {pixels.data(), 7, 3, 6},
               {pixels.data(), BitmapData::MAX_SIDE + 1, 1, BitmapData::MAX_SIDE + 1}};
    // A null pointer, a zero width, a negative height, a width greater than the stride and a side
    // beyond MAX_SIDE each throw rt::Error.
    for (const Case& c : bad) EXPECT_THROW(BitmapData::wrap(c.pixels, c.w, c.h, c.stride), rt::Error) << c.w << "x" << c.h;
}
