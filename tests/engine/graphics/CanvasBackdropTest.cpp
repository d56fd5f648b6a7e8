/*
 * Exercises Canvas and Backdrop. Canvas is a drawing surface split into transparent bitmaps of at
 * most 4000 pixels a side. Backdrop is a canvas that tiles one image over the screen and follows
 * the camera. The Canvas tests draw with fill, draw, drawRect and fillTexture, then read pixels
 * from the private buffer list or from a render target, covering seams between buffers and a tint
 * applied only at render time. The Backdrop tests check canvas sizes against the 500 by 500 screen
 * set by the fixture, the camera offset wrapped into one tile, an empty tile, the hardware path
 * that emits quads instead of bitmaps, and both render paths pixel by pixel against the loaded
 * tile.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestSupport.h"
#include "com/brimlet/graphics/Backdrop.h"
#include "com/brimlet/graphics/Canvas.h"
#include "com/brimlet/graphics/atlas/Layer.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::Backdrop;
using com::brimlet::graphics::Canvas;
using com::brimlet::graphics::atlas::AtlasData;
using com::brimlet::graphics::atlas::AtlasRegion;
using nme::display::BitmapData;
using nme::geom::Point;
using nme::geom::Rectangle;

// The canvas's bitmaps, row by row, left to right.
std::vector<rt::Ref<BitmapData>> buffersOf(const rt::Dynamic& canvas) {
    std::vector<rt::Ref<BitmapData>> out;
    // Reads the private "_buffers" field by name and casts each item; a canvas with no buffers
    // gives an empty vector.
    for (const auto& b : enginetest::itemsOf(canvas, "_buffers")) out.push_back(b.as<BitmapData>());
    return out;
}

// Fixes the screen at 500 by 500 for every test below, because Backdrop sizes are derived from it,
// and zeroes it again afterwards so later suites do not inherit it.
class CanvasTest : public gfxtest::BufferModeTest {
protected:
    void SetUp() override {
        BufferModeTest::SetUp();
        Brim::width = 500;
        Brim::height = 500;
    }
    void TearDown() override {
        BufferModeTest::TearDown();
        Brim::width = Brim::height = 0;
    }
};

// The split is greedy from the left or top: 9000 wide gives 4000, 4000 and the remaining 1000, and
// 8001 tall leaves a last row 1 pixel high. A width of zero or below gives no buffers at all.
TEST_F(CanvasTest, BuffersAreAtMostFourThousandPixelsASide) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> sizes;  // row by row, left to right
    } cases[] = {
        {500, 500, {{500, 500}}},
        {9000, 40, {{4000, 40}, {4000, 40}, {1000, 40}}},
        {8000, 100, {{4000, 100}, {4000, 100}}},
        {100, 8001, {{100, 4000}, {100, 4000}, {100, 1}}},
        {0, 10, {}},
        {-5, 10, {}},
    };
    for (const auto& c : cases) {
        auto canvas = rt::make<Canvas>(c.width, c.height);
        auto buffers = buffersOf(canvas);
        ASSERT_EQ(buffers.size(), c.sizes.size()) << c.width << " x " << c.height;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(buffers[i]->get_width(), c.sizes[i].first);
            EXPECT_EQ(buffers[i]->get_height(), c.sizes[i].second);
            EXPECT_TRUE(buffers[i]->get_transparent());
        }
        // The requested width is reported as given, even when no buffer was made, as for -5.
        EXPECT_EQ(canvas->get_width(), c.width);
    }
    // A size this large is expected to fail with rt::Error.
    EXPECT_THROW(rt::make<Canvas>(100000, 100000), rt::Error);
}

TEST_F(CanvasTest, FillReplacesPixelsWithTheColourAndAlpha) {
    // Fill writes the colour and alpha as they are, without blending: half alpha over opaque green
    // reads 0x7FFFFFFF, not a mix, since 0.5 × 255 = 127.5 ends as 0x7F. Alpha above 1 clamps to
    // opaque, and 0 or below leaves a fully transparent 0.
    struct Case {
        double alpha;
        int pixel;
    } cases[] = {{0.5, 0x7FFFFFFF}, {1, int(0xFFFFFFFF)}, {2, int(0xFFFFFFFF)}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        auto canvas = rt::make<Canvas>(8, 8);
        canvas->fill(rt::make<Rectangle>(0, 0, 8, 8), int(0xFF00FF00));  // opaque green first
        canvas->fill(rt::make<Rectangle>(2, 2, 3, 3), 0xFFFFFF, c.alpha);
        auto buffer = buffersOf(canvas).at(0);
        EXPECT_EQ(buffer->getPixel32(3, 3), c.pixel) << c.alpha;
        // The pixel outside the small rectangle keeps the first, opaque fill.
        EXPECT_EQ(buffer->getPixel32(0, 0), int(0xFF00FF00)) << c.alpha;
    }
}

TEST_F(CanvasTest, DrawingAndRenderingSpanTheBuffers) {
    // 8010 wide splits into buffers of 4000, 4000 and 10. The fill spans canvas columns 3990 to
    // 4009, so buffer 0 gets 3990..3999 and buffer 1 gets 0..9. The 2 by 2 dot at 7999 covers
    // buffer 1's last column and buffer 2's first, on rows 12 and 13.
    auto canvas = rt::make<Canvas>(8010, 20);
    canvas->fill(rt::make<Rectangle>(3990, 0, 20, 10), 0xFF0000);  // across the first seam
    auto dot = rt::make<BitmapData>(2, 2, true, int(0xFF0000FF));
    canvas->draw(7999, 12, dot);  // across the second seam
    auto buffers = buffersOf(canvas);
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers[0]->getPixel32(3999, 5), int(0xFFFF0000));
    EXPECT_EQ(buffers[1]->getPixel32(0, 5), int(0xFFFF0000));
    EXPECT_EQ(buffers[1]->getPixel32(3999, 12), int(0xFF0000FF));
    EXPECT_EQ(buffers[2]->getPixel32(0, 13), int(0xFF0000FF));

    // The target is not transparent and is cleared to 0, so untouched pixels read back as
    // 0xFF000000.
    auto target = rt::make<BitmapData>(40, 20, false, 0);
    canvas->x = 5;
    // Canvas pixel c lands at c + 5 − 3990: the fill at 5..24, the seam at 15.
    canvas->render(target, rt::make<Point>(0, 0), rt::make<Point>(3990, 0));
    // Columns 4 and 25 lie just outside the fill and show the target's black; 14 and 15 sit on
    // either side of the buffer seam, and both must be red.
    const struct {
        int x, pixel;
    } row[] = {{4, int(0xFF000000)}, {5, int(0xFFFF0000)}, {14, int(0xFFFF0000)},
               {15, int(0xFFFF0000)}, {24, int(0xFFFF0000)}, {25, int(0xFF000000)}};
    for (auto p : row) EXPECT_EQ(target->getPixel32(p.x, 5), p.pixel) << p.x;
}

TEST_F(CanvasTest, TintIsAppliedAtRenderAndWhiteOpaqueRemovesIt) {
    // The tint from color and alpha is kept in "_tint" and used only when rendering. White through
    // green at half alpha over the black target gives red 0 and green about 255 × 0.5 ≈ 128.
    auto canvas = rt::make<Canvas>(4, 4);
    canvas->fill(rt::make<Rectangle>(0, 0, 4, 4), 0xFFFFFF);
    canvas->set_color(0x00FF00);
    canvas->set_alpha(0.5);
    ASSERT_TRUE(rt::getField(canvas, "_tint").isObject());
    auto target = rt::make<BitmapData>(4, 4, false, 0);
    canvas->render(target, Brim::zero, Brim::zero);
    unsigned p = unsigned(target->getPixel32(1, 1));
    EXPECT_EQ((p >> 16) & 0xFF, 0u);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(buffersOf(canvas).at(0)->getPixel32(1, 1), int(0xFFFFFFFF));  // the pixels keep their colour

    // Setting white at full alpha through the property setters removes the tint object altogether.
    rt::setProperty(canvas, "color", 0xFFFFFF);
    rt::setProperty(canvas, "alpha", 1.0);
    EXPECT_TRUE(rt::getField(canvas, "_tint").isNull());
}

TEST_F(CanvasTest, TranslucentRectanglesBlendAndTexturesRepeat) {
    // drawRect blends where fill replaced: red at half alpha over opaque blue leaves roughly 128
    // in both the red and the blue channel.
    auto canvas = rt::make<Canvas>(10, 10);
    canvas->fill(rt::make<Rectangle>(0, 0, 10, 10), 0x0000FF);
    canvas->drawRect(rt::make<Rectangle>(0, 0, 5, 5), 0xFF0000, 0.5);
    auto buffer = buffersOf(canvas).at(0);
    unsigned p = unsigned(buffer->getPixel32(2, 2));
    EXPECT_NEAR(double((p >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(double(p & 0xFF), 128, 2);

    // A 2 by 1 texture, green then magenta, repeats across the 10-pixel row, so even columns read
    // green and odd ones magenta.
    auto texture = rt::make<BitmapData>(2, 1, true, int(0xFF00FF00));
    texture->setPixel32(1, 0, int(0xFFFF00FF));
    canvas->fillTexture(rt::make<Rectangle>(0, 6, 10, 2), texture);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(buffer->getPixel32(x, 7), x % 2 ? int(0xFFFF00FF) : int(0xFF00FF00)) << x;
}

TEST_F(CanvasTest, BackdropCanvasIsOneTileLargerThanTheScreen) {
    // With a 64-pixel tile on the 500-pixel screen, a repeating axis gets 500 + 64 = 564 pixels
    // and a non-repeating axis stays one tile. The bottom-right pixel must carry the tile colour,
    // so the tiles fill the canvas to its last pixel.
    struct Case {
        bool repeatX, repeatY;
        int width, height;
    } cases[] = {{true, true, 564, 564}, {true, false, 564, 64}, {false, true, 64, 564}, {false, false, 64, 64}};
    for (const auto& c : cases) {
        auto b = rt::make<Backdrop>(rt::Dynamic(rt::make<BitmapData>(64, 64, true, int(0xFF112233))), c.repeatX, c.repeatY);
        EXPECT_EQ(b->get_width(), c.width);
        EXPECT_EQ(b->get_height(), c.height);
        EXPECT_EQ(buffersOf(b).at(0)->getPixel32(c.width - 1, c.height - 1), int(0xFF112233));
    }
}

// Where the backdrop's canvas lands for a camera: read back from a render into a 1 × 1 target is
// not enough, so look at the offset through a marker pixel at the canvas's top-left corner.
TEST_F(CanvasTest, BackdropWrapsTheCameraOffsetIntoOneTile) {
    struct Case {
        double cameraX, cameraY;
        int scrollOff;  // 1: scroll factors 0
        double x, y;    // expected offset of the canvas
    } cases[] = {
        {100, 0, 0, -36, 0},     // −100 remainder 64
        {128, 64, 0, 0, 0},      // exact multiples wrap to 0, not −64
        {-10, -70, 0, -54, -58}, // positive remainders are moved back one tile
        {100, 100, 1, 0, 0},     // pinned to the screen
    };
    for (const auto& c : cases) {
        auto b = rt::make<Backdrop>(rt::Dynamic(rt::make<BitmapData>(64, 64, true, 0)));
        buffersOf(b).at(0)->setPixel32(0, 0, int(0xFFFFFFFF));
        // With both scroll factors at 0 the camera has no effect, so the offset stays 0.
        if (c.scrollOff) b->scrollX = b->scrollY = 0;
        auto target = rt::make<BitmapData>(200, 200, false, 0);
        b->render(target, rt::make<Point>(0, 0), rt::make<Point>(c.cameraX, c.cameraY));
        // The wrapped offset is read back from the private "_point" field.
        EXPECT_EQ(rt::getField(b, "_point").as<Point>()->x, c.x) << c.cameraX;
        EXPECT_EQ(rt::getField(b, "_point").as<Point>()->y, c.y) << c.cameraY;
        EXPECT_EQ(b->x, 0);  // restored after the render
    }
    // Repeating only horizontally: y is the plain negative camera, -100, with no wrap into 64.
    auto onlyX = rt::make<Backdrop>(rt::Dynamic(rt::make<BitmapData>(64, 64, true, 0)), true, false);
    onlyX->render(rt::make<BitmapData>(8, 8), rt::make<Point>(0, 0), rt::make<Point>(100, 100));
    EXPECT_EQ(rt::getField(onlyX, "_point").as<Point>()->y, -100);  // not wrapped vertically
}

TEST_F(CanvasTest, EmptyTileDrawsNothingAndReturns) {
    auto target = rt::make<BitmapData>(50, 50, false, 0);
    // A 0 by 0 tile sets "_textWidth" to 0, and the render leaves the target untouched.
    auto buffer = rt::make<Backdrop>(rt::Dynamic(rt::make<BitmapData>(0, 0)));
    EXPECT_EQ(rt::getField(buffer, "_textWidth"), rt::Dynamic(0));
    buffer->render(target, Brim::zero, rt::make<Point>(13, 7));
    EXPECT_EQ(gfxtest::coverage(*target).count, 0);

    Brim::renderMode = gfxtest::hardwareMode();
    // In hardware mode, an asset that does not load is expected to behave the same way: no
    // blitting, no width, and no quad added to its region's sheet, even with a null target.
    auto hardware = rt::make<Backdrop>(rt::Dynamic("gfx/Missing.png"));
    EXPECT_FALSE(gfxtest::blits(hardware));
    EXPECT_EQ(rt::getField(hardware, "_textWidth"), rt::Dynamic(0));
    hardware->render(nullptr, Brim::zero, rt::make<Point>(13, 7));
    EXPECT_TRUE(gfxtest::noBatches(gfxtest::fieldOf<AtlasRegion>(hardware, "_region")->parent));  // no quad
}

TEST_F(CanvasTest, HardwareBackdropTilesTheCanvasAreaWithItsTint) {
    Brim::renderMode = gfxtest::hardwareMode();
    struct Case {
        bool repeat;
        std::size_t quads;
    } cases[] = {{true, 9 * 9}, {false, 1}};  // 564 / 64 → 9 per row
    for (const auto& c : cases) {
        // A sheet of its own per case, so that its batch holds only this render's quads.
        auto region = AtlasData::create(rt::make<BitmapData>(64, 64))->createRegion(rt::make<Rectangle>(0, 0, 64, 64));
        auto b = rt::make<Backdrop>(rt::Dynamic(region), c.repeat, c.repeat);
        // The canvas's size as in the buffer path, without its bitmaps: the tiles never show them.
        EXPECT_EQ(b->get_width(), c.repeat ? 564 : 64);
        EXPECT_EQ(b->get_height(), c.repeat ? 564 : 64);
        EXPECT_TRUE(buffersOf(b).empty());
        b->set_color(0xFF0000);
        b->render(nullptr, Brim::zero, rt::make<Point>(100, 0));
        auto batch = gfxtest::batchOf(region->parent, 10);
        ASSERT_TRUE(batch) << c.repeat;
        const auto& l = *batch;
        ASSERT_EQ(std::size_t(l.index), c.quads * 11) << c.repeat;
        // Entry 0 is the first quad's x: camera 100 wrapped to -36 when tiling, and the plain -100
        // for the single tile. Entries 7 and 8 are checked against the red tint set above.
        EXPECT_EQ(l.data[0], c.repeat ? -36 : -100);
        EXPECT_EQ(l.data[7], 1);
        EXPECT_EQ(l.data[8], 0);
    }
}

// The game's backdrop: the repeating tile covers the screen in both paths and follows the camera.
TEST(BackdropPixels, CoversTheScreenAndWrapsWithTheCamera) {
    // The same image the backdrop uses, kept as the reference for every stage pixel.
    auto tile = BitmapData::load((gfxtest::assetsDir() / "gfx/Background.png").string());
    ASSERT_TRUE(tile);
    struct Case {
        const char* name;
        double cameraX, cameraY;
    } cases[] = {{"still", 0, 0}, {"moved", 100, 37}, {"back", -250, -300}};
    for (const auto& c : cases) {
        rt::Ref<BitmapData> frames[2];
        for (bool buffer : {true, false}) {
            // The bool indexes the frames: frames[1] is the buffer path and frames[0] the hardware
            // path.
            gfxtest::World world(300, 200, buffer);
            auto backdrop = rt::make<Backdrop>(rt::Dynamic("gfx/Background.png"));
            EXPECT_EQ(gfxtest::blits(backdrop), buffer);
            world.add(backdrop);
            Brim::get_scene()->camera->setTo(c.cameraX, c.cameraY);
            frames[buffer] = world.frame();
            gfxtest::savePNG(frames[buffer], std::string("backdrop-") + c.name + (buffer ? "-buffer" : "-hardware"));
        }
        // Every stage pixel shows the tile at the camera's position, wrapped.
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                // The expected texel assumes a 128-pixel tile, and the double fmod maps negatives
                // into 0..127. For example, x = 0 with camera -250 gives fmod(-250, 128) = -122,
                // plus 128, which is 6.
                int u = int(std::fmod(std::fmod(x + c.cameraX, 128) + 128, 128));
                int v = int(std::fmod(std::fmod(y + c.cameraY, 128) + 128, 128));
                if (frames[1]->getPixel32(x, y) != tile->getPixel32(u, v)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.name;
        // The buffer frame must match the tile exactly; the hardware frame may differ from it by
        // at most 2 per channel.
        EXPECT_LE(gfxtest::maxChannelDifference(*frames[0], *frames[1]), 2) << c.name;
    }
}

}  // namespace
