#include <gtest/gtest.h>

#include "PixelAssert.h"

#include <cstdint>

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

rt::Ref<Sprite> box(double x, double y, double w, double h, int color, double alpha = 1) {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(color, alpha);
    s->get_graphics()->drawRect(x, y, w, h);
    s->get_graphics()->endFill();
    return s;
}

struct StageFixture : ::testing::Test {
    rt::Ref<Stage> stage = rt::make<Stage>();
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
    stage->addChildAt(middle, 0);
    stage->addChildAt(back, 0);
    stage->addChildAt(front, 2);
    auto top = box(18, 18, 4, 4, 0xFFFFFF, 0.5);
    stage->addChild(top);
    render();
    EXPECT_EQ(px(frame, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(px(frame, 7, 7), 0xFF00FF00u);
    EXPECT_EQ(px(frame, 12, 12), 0xFF0000FFu);
    EXPECT_EQ(px(frame, 22, 8), 0xFF00FF00u);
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
    g.drawTiles(sheet, {2, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1}, false,
                Graphics::TILE_TRANS_2x2 | Graphics::TILE_RGB | Graphics::TILE_ALPHA);
    g.beginFill(0x0000FF);
    g.drawRect(5, 5, 3, 3);  // over the tile
    layer->addChild(box(0, 0, 1, 1, 0xFFFFFF));  // a child over everything the layer drew
    stage->addChild(layer);
    render();
    EXPECT_EQ(px(frame, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(px(frame, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(px(frame, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(px(frame, 0, 0), 0xFFFFFFFFu);
}

TEST_F(StageFixture, AFrameCoveredByOpaqueTilesShowsNothingOfThePreviousFrame) {
    // The stage colour is left out when opaque tiles overwrite the whole frame first; wherever
    // they do not, the colour must still replace the previous frame's pixels.
    auto tile = rt::make<BitmapData>(16, 16, true, int(0xFF4080C0));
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
        std::uint32_t atGap;     // the pixel at (31, 16)
    } cases[] = {
        {"opaque tiles over everything", 0, 1, -1, 0xFF4080C0},
        {"a column of them left out", 0, 1, 2, 0xFF102030},
        {"drawn with alpha below 1", 0, 0.5, -1, 0xFF285078},
        {"a tile with one translucent pixel", 1, 1, -1, 0xFF4080C0},
    };
    for (const Case& c : cases) {
        auto previous = box(0, 0, 40, 30, 0xFF00FF);
        stage->addChild(previous);
        render();
        stage->removeChild(previous);
        auto layer = rt::make<Sprite>();
        std::vector<double> data;
        const int step = c.tile == 0 ? 15 : 16;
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
    EXPECT_TRUE(near(px(frame, 16, 2), quarterWhite, 2));
    EXPECT_TRUE(near(px(frame, 19, 5), quarterWhite, 2));
    EXPECT_EQ(px(frame, 20, 2), 0xFF102030u);
    EXPECT_EQ(px(frame, 15, 2), 0xFF102030u);
    EXPECT_EQ(px(frame, 0, 0), 0xFF102030u);
}

TEST_F(StageFixture, AMaskClipsItsMaskeeAndIsNotDrawnItself) {
    auto list = box(0, 0, 40, 30, 0xFFFFFF);
    auto mask = box(0, 0, 10, 10, 0x000000);
    list->addChild(mask);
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
        auto bmp = rt::make<Bitmap>(data, nme::display::PixelSnapping::NEVER, smoothing);
        bmp->set_scaleX(8);
        bmp->set_scaleY(8);
        stage->addChild(bmp);
        render();
        stage->removeChild(bmp);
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
