#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "nme/text/Font.h"
#include "nme/text/TextLayout.h"
#include "rt/StaticState.h"

using nme::text::Font;
using nme::text::TextLayout;

namespace {

const char* const FONT_PATH = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";
constexpr int W = 96, H = 64;

// A backdrop with every kind of pixel: opaque, translucent and clear, premultiplied.
std::vector<std::uint32_t> backdrop(std::mt19937& rng) {
    std::vector<std::uint32_t> p(W * H);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& px : p) {
        const int a = byte(rng) < 64 ? 0 : byte(rng) < 128 ? 255 : byte(rng);
        auto c = [&] { return std::uint32_t(byte(rng) * a / 255); };
        px = std::uint32_t(a) << 24 | c() << 16 | c() << 8 | c();
    }
    return p;
}

// The text through cairo, as the compositor draws a field moved by (tx, ty) within a clip box.
void throughCairo(std::vector<std::uint32_t>& pixels, const TextLayout& layout, int cx0, int cy0, int cx1, int cy1,
                  double tx, double ty, double fw, double fh, const double rgba[4]) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, cx0, cy0, cx1 - cx0, cy1 - cy0);
    cairo_clip(cr);
    cairo_translate(cr, tx, ty);
    layout.draw(cr, fw, fh, rgba[0], rgba[1], rgba[2], rgba[3]);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
}

// `text` laid out unwrapped in the test font at `size`, in a field `width` wide.
void lay(TextLayout& layout, const char* text, double size, double width) {
    TextLayout::Style style;
    style.face = Font::faceFor(rt::make<Font>(FONT_PATH)->get_fontName());
    style.size = size;
    layout.build(text, style, false, width);
}

}  // namespace

// The compositor's shortcut for moved text must leave the very bytes cairo leaves: every colour
// and alpha (out-of-range ones included), whole and fractional offsets, clip boxes cutting the
// text anywhere or missing it, fields partly or wholly off the target.
TEST(TextLayoutBlend, GivesTheBytesOfTheCairoDraw) {
    rt::resetStatics();
    cairo_font_face_t* face = Font::faceFor(rt::make<Font>(FONT_PATH)->get_fontName());
    ASSERT_NE(face, nullptr);
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> unit(-0.2, 1.2), place(-60, 100);
    std::uniform_int_distribution<int> clipX(-10, W + 10), clipY(-10, H + 10), sizes(6, 30);
    int blended = 0;
    for (int round = 0; round < 300; ++round) {
        TextLayout layout;
        TextLayout::Style style;
        style.face = face;
        style.size = sizes(rng);
        const double fw = 10 + double(rng() % 80), fh = 8 + double(rng() % 50);
        layout.build(round % 3 ? "Quorvex 42" : "gj\nAW", style, round % 2 == 0, fw);
        const double rgba[4] = {unit(rng), unit(rng), unit(rng), round % 7 ? unit(rng) : 1.0};
        double tx = place(rng), ty = place(rng) * 0.6;
        if (round % 2) tx = std::round(tx), ty = std::round(ty);
        int cx0 = clipX(rng), cx1 = clipX(rng), cy0 = clipY(rng), cy1 = clipY(rng);
        if (cx0 > cx1) std::swap(cx0, cx1);
        if (cy0 > cy1) std::swap(cy0, cy1);
        if (round % 4 == 0) cx0 = 0, cy0 = 0, cx1 = W, cy1 = H;

        const std::vector<std::uint32_t> original = backdrop(rng);
        std::vector<std::uint32_t> expected = original, actual = original;
        throughCairo(expected, layout, cx0, cy0, cx1, cy1, tx, ty, fw, fh, rgba);
        ASSERT_TRUE(layout.blend(actual.data(), W, H, W, cx0, cy0, cx1, cy1, tx, ty, fw, fh, rgba[0], rgba[1],
                                 rgba[2], rgba[3]));
        ASSERT_EQ(std::memcmp(expected.data(), actual.data(), expected.size() * 4), 0)
            << "round " << round << ": size " << style.size << ", field " << fw << "x" << fh << " at (" << tx << ", "
            << ty << "), clip " << cx0 << "," << cy0 << "-" << cx1 << "," << cy1 << ", colour " << rgba[0] << " "
            << rgba[1] << " " << rgba[2] << " alpha " << rgba[3];
        if (expected != original) ++blended;
    }
    EXPECT_GT(blended, 0);
}

// A place far outside the int range touches nothing; one that cannot be a place is refused, so
// the caller draws as before.
TEST(TextLayoutBlend, FarOrNonFinitePlaces) {
    rt::resetStatics();
    TextLayout layout;
    lay(layout, "far", 16, 60);
    std::vector<std::uint32_t> pixels(W * H, 0xFF102030u), before = pixels;
    const double white[4] = {1, 1, 1, 1};
    for (double far : {1e10, -1e10, 4294967296.0 + 10}) {
        EXPECT_TRUE(layout.blend(pixels.data(), W, H, W, 0, 0, W, H, far, 5, 60, 30, white[0], white[1], white[2], 1));
        EXPECT_TRUE(layout.blend(pixels.data(), W, H, W, 0, 0, W, H, 5, far, 60, 30, white[0], white[1], white[2], 1));
    }
    EXPECT_EQ(pixels, before);
    EXPECT_FALSE(layout.blend(pixels.data(), W, H, W, 0, 0, W, H, NAN, 5, 60, 30, 1, 1, 1, 1));
    EXPECT_FALSE(layout.blend(pixels.data(), W, H, W, 0, 0, W, H, 5, INFINITY, 60, 30, 1, 1, 1, 1));
    EXPECT_EQ(pixels, before);
}

// Pixels that hold only a band of the frame's rows (from `top` on) get exactly those rows of the
// whole draw: at half-pixel places too, which round alike whatever band they fall in, and with
// bands above, across and below the text, and the frame's edges.
TEST(TextLayoutBlend, ABandOfRowsGetsThoseRowsOfTheWholeDraw) {
    rt::resetStatics();
    TextLayout layout;
    lay(layout, "Quorvex\ngj", 18, 80);
    std::mt19937 rng(7);
    const std::vector<std::uint32_t> original = backdrop(rng);
    const double rgba[4] = {0.9, 0.8, 0.3, 0.85};
    const struct {
        int top, rows;
    } bands[] = {{0, 5}, {3, 16}, {10, 7}, {17, 16}, {40, 24}, {60, 4}, {-3, 8}, {58, 16}};
    for (double ty : {12.5, 11.5, -2.5, 13.0}) {
        std::vector<std::uint32_t> whole = original;
        ASSERT_TRUE(layout.blend(whole.data(), W, H, W, 0, 0, W, H, 4.5, ty, 80, 50, rgba[0], rgba[1], rgba[2], rgba[3]));
        for (const auto& b : bands) {
            SCOPED_TRACE(testing::Message() << "ty " << ty << ", rows " << b.top << " + " << b.rows);
            const int first = std::max(b.top, 0), last = std::min(b.top + b.rows, H);
            std::vector<std::uint32_t> band(std::size_t(b.rows) * W, 0);
            for (int y = first; y < last; ++y)
                std::memcpy(&band[std::size_t(y - b.top) * W], &original[std::size_t(y) * W], W * 4);
            ASSERT_TRUE(layout.blend(band.data(), W, b.rows, W, 0, 0, W, H, 4.5, ty, 80, 50, rgba[0], rgba[1],
                                     rgba[2], rgba[3], b.top));
            for (int y = first; y < last; ++y)
                EXPECT_EQ(std::memcmp(&band[std::size_t(y - b.top) * W], &whole[std::size_t(y) * W], W * 4), 0)
                    << "row " << y;
            // Rows the band holds outside the frame are left alone.
            for (int y = b.top; y < b.top + b.rows; ++y) {
                if (y >= 0 && y < H) continue;
                for (int x = 0; x < W; ++x) EXPECT_EQ(band[std::size_t(y - b.top) * W + std::size_t(x)], 0u);
            }
        }
    }
}
