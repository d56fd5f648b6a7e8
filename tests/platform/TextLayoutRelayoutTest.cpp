#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nme/text/Font.h"
#include "nme/text/TextLayout.h"
#include "rt/StaticState.h"

using nme::text::Font;
using nme::text::TextLayout;

namespace {

constexpr int W = 160, H = 120;

std::string gameFont() {
    const char* assets = std::getenv("QUORVEX_ASSETS");
    return std::string(assets ? assets : "assets") + "/font/04B_03__.ttf";
}

// The pixels a layout leaves on a grey backdrop, through blend() and through draw() (which
// takes the kept mask too), side by side.
std::vector<std::uint32_t> drawn(const TextLayout& layout, double tx, double ty, double fw, double fh) {
    std::vector<std::uint32_t> pixels(2 * W * H, 0xFF405060u);
    EXPECT_TRUE(layout.blend(pixels.data(), W, H, W, 0, 0, W, H, tx, ty, fw, fh, 1, 0.9, 0.2, 0.8));
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data() + W * H), CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, tx, ty);
    layout.draw(cr, fw, fh, 1, 0.9, 0.2, 0.8);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return pixels;
}

}  // namespace

// A field whose text changes (a score, a clock) must look exactly like a new field given that
// text: in faces whose glyphs stand apart (the game's, a pixel face) and in faces where they
// touch and overlap (a sans, an italic serif); every alignment, wrapped or not, fractional field
// sizes, glyphs cut by the field's edge, and a field that grows or shrinks between texts.
TEST(TextLayoutRelayout, ChangedTextGivesTheBytesOfANewLayout) {
    rt::resetStatics();
    const std::string fonts[] = {gameFont(), "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf"};
    const TextLayout::Align aligns[] = {TextLayout::Align::Left, TextLayout::Align::Right, TextLayout::Align::Center,
                                        TextLayout::Align::Justify};
    std::mt19937 rng(30);
    std::uniform_int_distribution<int> sizes(6, 48);
    int compared = 0;
    for (const std::string& path : fonts) {
        cairo_font_face_t* face = Font::faceFor(rt::make<Font>(path)->get_fontName());
        ASSERT_NE(face, nullptr) << path;
        for (int round = 0; round < 24; ++round) {
            TextLayout::Style style;
            style.face = face;
            style.size = sizes(rng);
            style.align = aligns[round % 4];
            const bool wrap = round % 5 == 0;
            // Mostly roomy fields, now and then one that cuts the text.
            double fw = 40 + double(rng() % 120) + (round % 3 ? 0.5 : 0), fh = 20 + double(rng() % 100) + 0.25;
            const double tx = double(rng() % 20), ty = double(rng() % 20);
            TextLayout changing;
            for (int step = 0; step < 6; ++step) {
                const int score = int(rng() % 100000);
                const std::string text = step % 3 == 2 ? "Wave " + std::to_string(step) + "\nLives 3"
                                                       : std::to_string(score) + (round % 2 ? " pts" : "");
                if (step == 4) fw += 7;  // the box changes too
                changing.build(text, style, wrap, fw);
                TextLayout fresh;
                fresh.build(text, style, wrap, fw);
                ASSERT_EQ(drawn(changing, tx, ty, fw, fh), drawn(fresh, tx, ty, fw, fh))
                    << path << ": size " << style.size << ", \"" << text << "\" in " << fw << "x" << fh << ", round "
                    << round << ", step " << step;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// The advances a layout measures are cairo's text extents, so lines break and align where they did.
TEST(TextLayoutRelayout, WidthsAreCairosTextExtents) {
    rt::resetStatics();
    cairo_font_face_t* face =
        Font::faceFor(rt::make<Font>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")->get_fontName());
    ASSERT_NE(face, nullptr);
    for (double size : {7.0, 13.5, 40.0}) {
        TextLayout::Style style;
        style.face = face;
        style.size = size;
        for (const char* word : {"Quorvex", "fi", "AVAW", "\xC3\xA9t\xC3\xA9", "1234567890"}) {
            TextLayout layout;
            layout.build(word, style, false, 500);
            cairo_text_extents_t e;
            cairo_scaled_font_text_extents(Font::scaledFont(face, size), word, &e);
            ASSERT_EQ(layout.lines.size(), 1u);
            EXPECT_EQ(layout.lines[0].width, e.x_advance) << word << " at " << size;
        }
    }
}
