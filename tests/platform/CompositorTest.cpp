/*
 * Renders a Stage into a 40×30 bitmap and checks single pixels against the stage colour 0x102030.
 * The checks cover paint order, tiles, nested transforms, masks, bitmap scaling and text.
 * StageFixture gives each test a fresh stage and frame, and render() draws the whole display list
 * into that frame. The last two tests use BitmapData::draw directly. The final one checks
 * whole-pixel bitmap blending against cairo byte for byte, over 400 random seeded cases.
 */
#include <gtest/gtest.h>

#include "PixelAssert.h"

#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/Tilesheet.h"
#include "nme/render/StageRenderer.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

using nme::display::Bitmap;
using nme::display::BitmapData;
using nme::display::Graphics;
using nme::display::Sprite;
using nme::display::Stage;
using nme::geom::Rectangle;

using pixeltest::near;
using pixeltest::px;

namespace {

// Builds a sprite whose graphics hold one filled rectangle in the given RGB and alpha; most tests
// compose scenes from these.
rt::Ref<Sprite> box(double x, double y, double w, double h, int color, double alpha = 1) {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(color, alpha);
    s->get_graphics()->drawRect(x, y, w, h);
    s->get_graphics()->endFill();
    return s;
}

struct StageFixture : ::testing::Test {
    rt::Ref<Stage> stage = rt::make<Stage>();
    // The frame is opaque and the same size as the stage set in SetUp, so every pixel of it is one
    // the stage covers.
    rt::Ref<BitmapData> frame = rt::make<BitmapData>(40, 30, false, 0);
    void SetUp() override {
        stage->setStageSize(40, 30);
        stage->set_color(0x102030);
    }
    void render() { nme::render::renderStage(*stage, *frame); }
};

}  // namespace

TEST_F(StageFixture, EmptyStageShowsItsColour) {
    render();
    EXPECT_EQ(px(frame, 0, 0), 0xFF102030u);
    EXPECT_EQ(px(frame, 39, 29), 0xFF102030u);
}

TEST_F(StageFixture, LayersCompositeBackToFront) {
    // Three layer sprites added as the atlas does (addChildAt), then an ordinary child on top.
    auto back = box(0, 0, 20, 20, 0xFF0000), middle = box(5, 5, 20, 20, 0x00FF00), front = box(10, 10, 20, 20, 0x0000FF);
    // middle goes in at 0, then back at 0 pushes it to 1, and front at 2 follows, so the order is
    // back, middle, front, with top appended last.
    stage->addChildAt(middle, 0);
    stage->addChildAt(back, 0);
    stage->addChildAt(front, 2);
    auto top = box(18, 18, 4, 4, 0xFFFFFF, 0.5);
    stage->addChild(top);
    render();
    EXPECT_EQ(px(frame, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(px(frame, 7, 7), 0xFF00FF00u);
    EXPECT_EQ(px(frame, 12, 12), 0xFF0000FFu);
    // At (22, 8) back ends at x 20 and front starts at y 10, so only middle covers the pixel.
    EXPECT_EQ(px(frame, 22, 8), 0xFF00FF00u);
    // Half white over blue gives about 0x80 in red and green while blue stays 0xFF; near() absorbs
    // the rounding.
    EXPECT_TRUE(near(px(frame, 19, 19), 0xFF8080FF));
    EXPECT_EQ(px(frame, 35, 2), 0xFF102030u);
}

TEST_F(StageFixture, ChildrenDrawOverTheirParentsGraphicsAndTilesInIssueOrder) {
    auto layer = rt::make<Sprite>();
    auto sheet = rt::make<nme::display::Tilesheet>(rt::make<BitmapData>(4, 4, true, int(0xFFFF0000)));
    sheet->addTileRect(rt::make<Rectangle>(0, 0, 4, 4));
    auto& g = *layer->get_graphics();
    g.beginFill(0x00FF00);
    g.drawRect(0, 0, 6, 6);  // under the tile
    // Each tile takes 11 numbers to match the flags: x, y, tile id, a 2×2 matrix (identity), RGB
    // multipliers and alpha. This puts the red 4×4 tile at (2, 2).
    g.drawTiles(sheet, {2, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1}, false,
                Graphics::TILE_TRANS_2x2 | Graphics::TILE_RGB | Graphics::TILE_ALPHA);
    g.beginFill(0x0000FF);
    g.drawRect(5, 5, 3, 3);  // over the tile
    layer->addChild(box(0, 0, 1, 1, 0xFFFFFF));  // a child over everything the layer drew
    stage->addChild(layer);
    render();
    EXPECT_EQ(px(frame, 1, 1), 0xFF00FF00u);
    // (3, 3) lies in the tile only; (5, 5) lies in both the tile and the later blue square, so
    // blue there shows commands drawn in issue order.
    EXPECT_EQ(px(frame, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(px(frame, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(px(frame, 0, 0), 0xFFFFFFFFu);
}

TEST_F(StageFixture, AFrameCoveredByOpaqueTilesShowsNothingOfThePreviousFrame) {
    // The stage colour is left out when opaque tiles overwrite the whole frame first; wherever
    // they do not, the colour must still replace the previous frame's pixels.
    auto tile = rt::make<BitmapData>(16, 16, true, int(0xFF4080C0));
    // Tile 1 is the whole 16×16 bitmap, including this pixel; tile 0 is 15×15 and leaves it out,
    // so tile 0 is fully opaque.
    tile->setPixel32(15, 15, int(0xFE4080C0));  // one translucent pixel in tile 1
    auto sheet = rt::make<nme::display::Tilesheet>(tile);
    sheet->addTileRect(rt::make<Rectangle>(0, 0, 15, 15));  // opaque
    sheet->addTileRect(rt::make<Rectangle>(0, 0, 16, 16));
    constexpr int FLAGS = Graphics::TILE_TRANS_2x2 | Graphics::TILE_RGB | Graphics::TILE_ALPHA;
    struct Case {
        const char* what;
        int tile;
        double alpha;
        int skipColumn;          // a column of tiles left out (-1: none)
        // With step 15 the columns start at x = −3, 12 and 27. Skipping column 2 leaves (31, 16)
        // uncovered, so it shows the stage colour. At alpha 0.5 it is the mean: (0x40+0x10)/2 =
        // 0x28, giving 0xFF285078.
        std::uint32_t atGap;     // the pixel at (31, 16)
    } cases[] = {
        {"opaque tiles over everything", 0, 1, -1, 0xFF4080C0},
        {"a column of them left out", 0, 1, 2, 0xFF102030},
        {"drawn with alpha below 1", 0, 0.5, -1, 0xFF285078},
        {"a tile with one translucent pixel", 1, 1, -1, 0xFF4080C0},
    };
    for (const Case& c : cases) {
        // A full magenta frame is rendered first; any pixel the next render fails to repaint stays
        // 0xFFFF00FF, which the scan at the end rejects.
        auto previous = box(0, 0, 40, 30, 0xFF00FF);
        stage->addChild(previous);
        render();
        stage->removeChild(previous);
        auto layer = rt::make<Sprite>();
        std::vector<double> data;
        const int step = c.tile == 0 ? 15 : 16;
        // Starting at −4 and −3 with steps of 15 or 16, three rows and three columns reach past 30
        // and 40, so without a skipped column the tiles cover the whole frame.
        for (int y = -4; y < 30; y += step)
            for (int col = 0, x = -3; x < 40; x += step, ++col)
                if (col != c.skipColumn)
                    data.insert(data.end(), {double(x), double(y), double(c.tile), 1, 0, 0, 1, 1, 1, 1, c.alpha});
        layer->get_graphics()->drawTiles(sheet, data, false, FLAGS);
        layer->get_graphics()->beginFill(0xFFFFFF);
        layer->get_graphics()->drawRect(0, 0, 1, 1);  // more after the tiles
        stage->addChild(layer);
        render();
        stage->removeChild(layer);
        EXPECT_TRUE(near(px(frame, 31, 16), c.atGap)) << c.what;
        // The white pixel drawn after the tiles must still show over them.
        EXPECT_EQ(px(frame, 0, 0), 0xFFFFFFFFu) << c.what;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_NE(px(frame, x, y), 0xFFFF00FFu) << c.what << " at " << x << "," << y;
    }
}

TEST_F(StageFixture, NestedTransformsAlphaAndVisibility) {
    auto outer = rt::make<Sprite>();
    outer->set_x(10);
    outer->set_scaleX(2);
    outer->set_scaleY(2);
    outer->set_alpha(0.5);
    auto inner = box(0, 0, 2, 2, 0xFFFFFF);
    inner->set_x(3);
    inner->set_y(1);
    inner->set_alpha(0.5);
    outer->addChild(inner);
    auto hidden = box(0, 0, 40, 30, 0xFF0000);
    hidden->set_visible(false);
    outer->addChild(hidden);
    stage->addChild(outer);
    render();
    // Inner lands at 10 + 2·3 = 16, 2·1 = 2, 4 × 4 pixels, alpha 0.25.
    const std::uint32_t quarterWhite = 0xFF000000u | (0x10 + (0xFF - 0x10) / 4) << 16 | (0x20 + (0xFF - 0x20) / 4) << 8 |
                                       (0x30 + (0xFF - 0x30) / 4);
    // For red, 0x10 + 0xEF/4 = 0x4B; the tolerance of 2 covers how the renderer rounds the two
    // alphas.
    EXPECT_TRUE(near(px(frame, 16, 2), quarterWhite, 2));
    EXPECT_TRUE(near(px(frame, 19, 5), quarterWhite, 2));
    // The 4-pixel-wide square spans x 16 to 19, so x 20 and x 15 lie just outside it.
    EXPECT_EQ(px(frame, 20, 2), 0xFF102030u);
    EXPECT_EQ(px(frame, 15, 2), 0xFF102030u);
    // The hidden red sprite covers the whole stage, so any red here would mean it was drawn.
    EXPECT_EQ(px(frame, 0, 0), 0xFF102030u);
}

TEST_F(StageFixture, AMaskClipsItsMaskeeAndIsNotDrawnItself) {
    auto list = box(0, 0, 40, 30, 0xFFFFFF);
    auto mask = box(0, 0, 10, 10, 0x000000);
    list->addChild(mask);
    // The mask is a child of the list, so it moves with the list's x of 5 and clips stage x 5 to
    // 14.
    list->set_mask(mask);
    list->set_x(5);
    stage->addChild(list);
    render();
    EXPECT_EQ(px(frame, 5, 0), 0xFFFFFFFFu);   // inside the mask: the list's white, not the mask's black
    EXPECT_EQ(px(frame, 14, 9), 0xFFFFFFFFu);
    EXPECT_EQ(px(frame, 15, 0), 0xFF102030u);  // outside: clipped
    EXPECT_EQ(px(frame, 4, 0), 0xFF102030u);
}

TEST_F(StageFixture, BitmapsScaleWithOrWithoutSmoothing) {
    auto data = rt::make<BitmapData>(2, 1, true, int(0xFF000000));
    data->setPixel32(1, 0, int(0xFFFFFFFF));
    for (bool smoothing : {false, true}) {
        // At scale 8 the 2-pixel source spans 16 pixels. Without smoothing the black-to-white edge
        // falls between x 7 and 8; with smoothing, x 7 takes a blended value.
        auto bmp = rt::make<Bitmap>(data, nme::display::PixelSnapping::NEVER, smoothing);
        bmp->set_scaleX(8);
        bmp->set_scaleY(8);
        stage->addChild(bmp);
        render();
        stage->removeChild(bmp);
        // Only the blue byte is tested; black and white differ in every channel, so one channel
        // shows the blend.
        std::uint32_t mid = px(frame, 7, 4) & 0xFF;
        if (smoothing) {
            EXPECT_GT(mid, 0x20u);
            EXPECT_LT(mid, 0xE0u);
        } else {
            EXPECT_EQ(px(frame, 7, 4), 0xFF000000u);
            EXPECT_EQ(px(frame, 8, 4), 0xFFFFFFFFu);
        }
    }
    // A Bitmap with no data shows nothing.
    stage->addChild(rt::make<Bitmap>());
    render();
    // The scaled bitmaps were removed, so only the empty Bitmap is on the stage and the pixel must
    // keep the stage colour.
    EXPECT_EQ(px(frame, 7, 4), 0xFF102030u);
}

TEST_F(StageFixture, TextFieldsShowOnTheStage) {
    auto field = rt::make<nme::text::TextField>();
    field->set_defaultTextFormat(rt::make<nme::text::TextFormat>(rt::Dynamic(), 16, 0xFFFFFF));
    field->set_text("Hi");
    field->set_x(4);
    field->set_y(2);
    stage->addChild(field);
    render();
    // Counts every pixel that differs from the stage colour; each must lie right of and below the
    // field's origin (4, 2), and "Hi" must light more than 10 of them.
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (px(frame, x, y) != 0xFF102030u) {
                ++lit;
                EXPECT_GE(x, 4);
                EXPECT_GE(y, 2);
            }
    EXPECT_GT(lit, 10);
}

// draw() must ignore the sprite's own x of 100 and alpha of 0 while still applying its child's x
// of 3; (5, 0) stays fully transparent.
TEST(Compositor, DrawOfASpriteIgnoresItsOwnTransformButKeepsItsChildren) {
    auto s = box(0, 0, 2, 2, 0xFF0000);
    s->set_x(100);
    s->set_alpha(0);
    auto child = box(0, 0, 1, 1, 0x00FF00);
    child->set_x(3);
    s->addChild(child);
    auto b = rt::make<BitmapData>(6, 4, true, 0);
    b->draw(s);
    EXPECT_EQ(px(b, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(px(b, 3, 0), 0xFF00FF00u);
    EXPECT_EQ(px(b, 5, 0), 0u);
}

namespace {

// Random premultiplied pixels of every kind: clear, opaque and translucent (opaque only in an
// opaque bitmap).
void scatter(BitmapData& b, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < b.get_height(); ++y)
        for (int x = 0; x < b.get_width(); ++x) {
            // Opaque bitmaps get alpha 255. Otherwise about a quarter of pixels are clear, then
            // about half the rest are opaque, and the others take a random alpha.
            const int a = !b.get_transparent() ? 255 : byte(rng) < 64 ? 0 : byte(rng) < 128 ? 255 : byte(rng);
            auto c = [&] { return std::uint32_t(byte(rng) * a / 255); };
            // Each channel is scaled by a/255, so it never exceeds the alpha, keeping the pixel
            // premultiplied.
            b.pixels()[std::size_t(y) * b.stride() + x] = std::uint32_t(a) << 24 | c() << 16 | c() << 8 | c();
        }
    b.markDirty();
}

// Copies only the visible width of each row and drops stride padding, so bitmaps with different
// strides compare pixel for pixel.
std::vector<std::uint32_t> pixelsOf(const BitmapData& b) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.get_height(); ++y)
        out.insert(out.end(), b.pixels() + std::size_t(y) * b.stride(), b.pixels() + std::size_t(y) * b.stride() + b.get_width());
    return out;
}

}  // namespace

// A bitmap moved by whole pixels and faded is blended without cairo: it must leave the bytes
// cairo's own paint leaves, for every alpha (out of range too), offsets that put it partly or
// wholly off the target, clip boxes anywhere, on opaque and transparent targets.
TEST(Compositor, MovedBitmapsGiveTheBytesOfCairosPaint) {
    // A fixed seed makes all 400 cases reproducible; SCOPED_TRACE names the failing case.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> place(-30, 50), size(1, 37), edge(-5, 45);
    std::uniform_real_distribution<double> fade(-0.2, 1.2);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        auto source = rt::make<BitmapData>(size(rng), size(rng), true, 0);
        scatter(*source, rng);
        // Every fourth target (i % 4 == 0) is opaque; the rest are transparent.
        auto target = rt::make<BitmapData>(40, 30, i % 4 != 0, 0);
        scatter(*target, rng);
        const std::vector<std::uint32_t> before = pixelsOf(*target);

        // Every tenth case is off by a quarter pixel in x rather than moved by whole pixels; it
        // must still match cairo.
        const double x = i % 10 == 9 ? place(rng) + 0.25 : place(rng), y = place(rng);
        // Every fifth case fades by exactly 1; the others range from −0.2 to 1.2, past both ends.
        const double alpha = i % 5 == 0 ? 1 : fade(rng);
        int cx0 = edge(rng), cy0 = edge(rng), cx1 = edge(rng), cy1 = edge(rng);
        // Corners from −5 to 45 are put in order, so the clip may be empty, off the target or
        // larger than it.
        if (cx0 > cx1) std::swap(cx0, cx1);
        if (cy0 > cy1) std::swap(cy0, cy1);

        auto holder = rt::make<Sprite>();
        auto bitmap = rt::make<Bitmap>(source);
        bitmap->set_x(x);
        bitmap->set_y(y);
        bitmap->set_alpha(alpha);
        holder->addChild(bitmap);
        // The bitmap sits inside a holder because draw ignores the drawn object's own transform,
        // as the test above shows.
        target->draw(holder, nullptr, nullptr, "", rt::make<Rectangle>(cx0, cy0, cx1 - cx0, cy1 - cy0));

        // The same through cairo, on the pixels as they were.
        auto expected = rt::make<BitmapData>(40, 30, target->get_transparent(), 0);
        // The untouched pixels are copied row by row at the expected bitmap's own stride.
        for (int row = 0; row < 30; ++row)
            std::copy_n(before.begin() + row * 40, 40, expected->pixels() + std::size_t(row) * expected->stride());
        expected->markDirty();
        {
            cairo_t* cr = cairo_create(expected->surface());
            // The clip is clamped to the 40×30 target, with width and height floored at 0, so a
            // clip wholly outside it paints nothing.
            const int x0 = std::max(cx0, 0), y0 = std::max(cy0, 0), x1 = std::min(cx1, 40), y1 = std::min(cy1, 30);
            cairo_rectangle(cr, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
            cairo_clip(cr);
            cairo_set_source_surface(cr, source->surface(), x, y);
            // NEAREST filtering makes cairo sample the quarter-pixel cases without interpolating.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            // Alpha is clamped the same way: 0 or below paints nothing, and 1 or above is a plain
            // paint.
            const double a = std::clamp(alpha, 0.0, 1.0);
            if (a >= 1)
                cairo_paint(cr);
            else if (a > 0)
                cairo_paint_with_alpha(cr, a);
            cairo_destroy(cr);
            // Cairo's drawing is flushed before pixelsOf reads the raw memory.
            cairo_surface_flush(expected->surface());
        }
        EXPECT_EQ(pixelsOf(*target), pixelsOf(*expected));
    }
}
