/*
 * Checks how Image draws in both render paths and how it keeps its state between calls. The pixel
 * tests build a fresh World for each case, render one frame and compare it with a reference
 * computed from the asset file, or with a bounding box worked out by hand. The ImageTest fixture
 * runs in buffer mode with no stage. It reads private fields by name to check clip defaults, when
 * the tint is baked, alpha clamping, the origin helpers, the shared flip cache, the quad written
 * for the hardware path, each kind of source, and which fields are read-only by name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "GraphicsTestSupport.h"
#include "com/brimlet/graphics/Backdrop.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/atlas/Layer.h"
#include "com/brimlet/graphics/atlas/TextureAtlas.h"
#include "rt/DynamicObject.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::Image;
using com::brimlet::graphics::atlas::AtlasData;
using com::brimlet::graphics::atlas::AtlasRegion;
using com::brimlet::graphics::atlas::TextureAtlas;
using nme::display::BitmapData;
using nme::geom::Rectangle;

// A clip kept as plain numbers so a Look can be written as a literal; show turns it into a
// Rectangle inside the World, and expected reads it directly.
struct Clip {
    double x, y, width, height;
};

// One way of showing an image, drawn in each render path.
struct Look {
    const char* name;
    const char* asset;
    std::optional<Clip> clip;
    const char* key;  // flip-cache key
    // Runs on the new image before it is added to the scene; null for looks that change nothing.
    std::function<void(Image&)> setup;
};

// Where show places every entity and where expected draws the reference, so the two must stay
// equal.
const double X = 40, Y = 30;

// Each call gets its own 200 × 150 stage in the chosen path, checks that the image picked that
// path, adds it at (X, Y) on layer 10, renders one frame and saves it as image-<name>-buffer or
// image-<name>-hardware.
rt::Ref<BitmapData> show(const Look& look, bool buffer) {
    gfxtest::World world(200, 150, buffer);
    rt::Ref<Rectangle> clip;
    // With no clip, a null Rectangle is passed and the image uses the whole source.
    if (look.clip) clip = rt::make<Rectangle>(look.clip->x, look.clip->y, look.clip->width, look.clip->height);
    auto image = rt::make<Image>(rt::Dynamic(std::string(look.asset)), clip, std::string(look.key));
    EXPECT_EQ(gfxtest::blits(image), buffer) << look.name;
    if (look.setup) look.setup(*image);
    world.add(image, X, Y);
    auto frame = world.frame();
    gfxtest::savePNG(frame, std::string("image-") + look.name + (buffer ? "-buffer" : "-hardware"));
    return frame;
}

// What an untransformed look should show: the (clipped, mirrored) source, colour-multiplied and
// faded, over the black stage.
rt::Ref<BitmapData> expected(const Look& look, int color = 0xFFFFFF, double alpha = 1, bool flipped = false) {
    // The reference reads the asset file itself and does not use the engine's copy.
    auto src = BitmapData::load((gfxtest::assetsDir() / look.asset).string());
    Clip c = look.clip ? *look.clip : Clip{0, 0, double(src->get_width()), double(src->get_height())};
    // Opaque black, like the World's stage.
    auto out = rt::make<BitmapData>(200, 150, false, int(0xFF000000));
    // Per-channel multipliers from the tint, for example 0xFF8020 gives 1.0, 128/255 and 32/255.
    double mult[3] = {((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0};
    for (int v = 0; v < int(c.height); ++v)
        for (int u = 0; u < int(c.width); ++u) {
            // Flipping reads from the clip's right edge, so for a 100-wide source column u = 0
            // reads column 99.
            int su = int(c.x) + (flipped ? int(c.width) - 1 - u : u);
            unsigned p = unsigned(src->getPixel32(su, int(c.y) + v));
            // Over an opaque black stage, blending reduces to channel × alpha, so the look's alpha
            // only scales the source alpha.
            double a = ((p >> 24) & 0xFF) / 255.0 * alpha;
            unsigned rgb = 0;
            for (int ch = 0; ch < 3; ++ch) {
                // For example, channel 200 with multiplier 0.5 and alpha 0.5 gives 50. The + 0.5
                // rounds to the nearest value.
                double value = ((p >> (16 - 8 * ch)) & 0xFF) * mult[ch] * a;
                rgb |= unsigned(value + 0.5) << (16 - 8 * ch);
            }
            out->setPixel32(int(X) + u, int(Y) + v, int(0xFF000000u | rgb));
        }
    return out;
}

// A tolerance of 2 per channel covers rounding differences between the paths.
TEST(ImagePixels, UntransformedLooksMatchTheSourceInBothPaths) {
    struct Case {
        Look look;
        int color;
        double alpha;
        bool flipped;
    } cases[] = {
        {{"plain", "gfx/Cursor.png", std::nullopt, "", nullptr}, 0xFFFFFF, 1, false},
        {{"clipped", "gfx/Doom.png", Clip{10, 2, 30, 4}, "", nullptr}, 0xFFFFFF, 1, false},
        {{"tinted", "gfx/Cursor.png", std::nullopt, "", [](Image& i) { i.set_color(0xFF8020); }}, 0xFF8020, 1, false},
        {{"faded", "gfx/Cursor.png", std::nullopt, "", [](Image& i) { i.set_alpha(0.5); }}, 0xFFFFFF, 0.5, false},
        {{"tinted-faded", "gfx/Doom.png", std::nullopt, "",
          [](Image& i) {
              i.set_alpha(0.25);
              i.set_color(0x4080FF);
          }},
         0x4080FF, 0.25, false},
        {{"flipped", "gfx/Doom.png", std::nullopt, "doom", [](Image& i) { i.set_flipped(true); }}, 0xFFFFFF, 1, true},
    };
    for (const auto& c : cases) {
        auto want = expected(c.look, c.color, c.alpha, c.flipped);
        auto buffer = show(c.look, true);
        auto hardware = show(c.look, false);
        EXPECT_LE(gfxtest::maxChannelDifference(*buffer, *want), 2) << c.look.name << " (BUFFER)";
        EXPECT_LE(gfxtest::maxChannelDifference(*hardware, *want), 2) << c.look.name << " (HARDWARE)";
        // The two paths are also compared with each other, because each being within 2 of the
        // reference would still let them differ by 4.
        EXPECT_LE(gfxtest::maxChannelDifference(*buffer, *hardware), 2) << c.look.name;
        // Makes sure something was drawn at all, not just that the frames match.
        EXPECT_GT(gfxtest::coverage(*buffer).count, 0) << c.look.name;
    }
}

// Compares the bounding box of non-black pixels with boxes worked out by hand for each path,
// within 1 pixel.
TEST(ImagePixels, ScaledAndRotatedLooksCoverTheExpectedArea) {
    struct Box {
        int x0, y0, x1, y1;  // inclusive
    };
    struct Case {
        Look look;
        // Two boxes per case, because the paths turn about different points once an origin is set.
        Box buffer, hardware;
    } cases[] = {
        // 15 × 16 scaled by 1.5 × 2 from its top-left corner
        {{"scaled", "gfx/Cursor.png", std::nullopt, "",
          [](Image& i) {
              // Cursor is 15 × 16; scaleX 1.5 times scale 2 makes it 45 wide and 32 high, so the
              // box runs from 40 to 84 and from 30 to 61.
              i.scaleX = 1.5;
              i.scale = 2;
          }},
         {40, 30, 40 + 45 - 1, 30 + 32 - 1},
         {40, 30, 40 + 45 - 1, 30 + 32 - 1}},
        // 100 × 8 turned 90 degrees (clockwise on screen) about its top-left corner
        {{"rotated", "gfx/Doom.png", std::nullopt, "", [](Image& i) { i.angle = 90; }},
         {40 - 8, 30, 40 - 1, 30 + 100 - 1},
         {40 - 8, 30, 40 - 1, 30 + 100 - 1}},
        // With its origin at the centre, placed at (100, 30): the buffer path turns it about the
        // origin, while a quad turns about the tile's corner, which the origin has moved to (50, 26).
        {{"rotated-centred", "gfx/Doom.png", std::nullopt, "",
          [](Image& i) {
              // Doom is 100 × 8, so the origin becomes (50, 4). Entity X 40 plus x 60 puts the
              // origin at 100. The buffer path spans 96..103 across and 30 ± 50 down, cut off at
              // 0. The quad's corner sits at (100 − 50, 30 − 4) = (50, 26).
              i.centerOrigin();
              i.angle = 90;
              i.x = 60;
          }},
         {100 - 4, 0, 100 + 3, 30 + 49},
         {50 - 8, 26, 50 - 1, 26 + 99}},
    };
    for (const auto& c : cases) {
        for (bool buffer : {true, false}) {
            auto frame = show(c.look, buffer);
            auto box = gfxtest::coverage(*frame);
            const Box& want = buffer ? c.buffer : c.hardware;
            const char* path = buffer ? " (BUFFER)" : " (HARDWARE)";
            // The 1-pixel tolerance allows for edge pixels landing on either side when
            // transformed.
            EXPECT_NEAR(box.x0, want.x0, 1) << c.look.name << path;
            EXPECT_NEAR(box.y0, want.y0, 1) << c.look.name << path;
            EXPECT_NEAR(box.x1, want.x1, 1) << c.look.name << path;
            EXPECT_NEAR(box.y1, want.y1, 1) << c.look.name << path;
        }
    }
}

// Lower layer numbers lie in front, through the order of the layer sprites on the stage.
TEST(ImagePixels, LowerLayersLieInFrontOfTheBackdrop) {
    auto doom = BitmapData::load((gfxtest::assetsDir() / "gfx/Doom.png").string());
    auto tile = BitmapData::load((gfxtest::assetsDir() / "gfx/Background.png").string());
    struct Case {
        int layer;
        bool inFront;
    } cases[] = {{0, true}, {9, true}, {11, false}, {-5, true}};
    for (const auto& c : cases) {
        // Only the hardware path is used here, since the order comes from the layer sprites.
        gfxtest::World world(160, 100, false);
        world.add(rt::make<Image>(rt::Dynamic("gfx/Doom.png")), 20, 20, c.layer);
        world.add(rt::make<com::brimlet::graphics::Backdrop>(rt::Dynamic("gfx/Background.png")), 0, 0, 10);
        auto frame = world.frame();
        // The probe at (25, 24) is Doom's pixel (5, 4) because the image sits at (20, 20), and the
        // backdrop's pixel (25, 24) because it sits at (0, 0).
        int want = c.inFront ? doom->getPixel32(5, 4) : tile->getPixel32(25, 24);
        EXPECT_EQ(frame->getPixel32(25, 24), want) << "layer " << c.layer;
    }
}

class ImageTest : public gfxtest::BufferModeTest {
protected:
    // Red is 4·x and blue is 8·y, so every pixel differs for sizes up to 64 × 32 and a shifted
    // copy shows up.
    static rt::Ref<BitmapData> checker(int w, int h) {
        auto b = rt::make<BitmapData>(w, h, true, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b->setPixel32(x, y, int(0xFF000000u | unsigned(x * 4) << 16 | unsigned(y * 8)));
        return b;
    }
};

TEST_F(ImageTest, ZeroClipSizeTakesTheSourceSizeInPlace) {
    // A clip width of 0 asks for the source width.
    auto clip = rt::make<Rectangle>(0, 0, 0, 16);
    auto image = rt::make<Image>(rt::Dynamic(checker(64, 32)), clip);
    // The caller's Rectangle itself is widened to 64 and kept as the clip, while the height of 16
    // is left alone.
    EXPECT_EQ(clip->width, 64);
    EXPECT_EQ(image->get_clipRect(), clip);
    EXPECT_EQ(image->get_width(), 64);
    EXPECT_EQ(image->get_height(), 16);
    EXPECT_EQ(gfxtest::bufferOf(image)->getPixel32(63, 15), gfxtest::sourceOf(image)->getPixel32(63, 15));
}

TEST_F(ImageTest, UntintedBufferIsAnExactCopy) {
    auto src = checker(16, 16);
    src->setPixel32(3, 3, 0x40123456);  // straight alpha survives the copy
    auto image = rt::make<Image>(rt::Dynamic(src));
    // An image without a tint has no colour transform object.
    EXPECT_TRUE(rt::getField(image, "_tint").isNull());
    auto buffer = gfxtest::bufferOf(image);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(buffer->getPixel32(x, y), src->getPixel32(x, y));
}

TEST_F(ImageTest, ColourAndAlphaAreStoredCleanAndBakedOnlyOnChange) {
    auto image = rt::make<Image>(rt::Dynamic(checker(4, 4)));
    // The top byte is dropped (0x7F00FF00 becomes 0x00FF00), and the channels are stored as
    // fractions from 0 to 1.
    EXPECT_EQ(image->set_color(int(0x7F00FF00)), 0x00FF00);
    EXPECT_EQ(rt::getField(image, "_red"), rt::Dynamic(0.0));
    EXPECT_EQ(rt::getField(image, "_green"), rt::Dynamic(1.0));
    EXPECT_TRUE(rt::getField(image, "_tint").isObject());
    // The same colour again does not rebuild the buffer.
    auto buffer = gfxtest::bufferOf(image);
    // A marker pixel: if setting the same colour again rebuilt the buffer, the buffer object or
    // this pixel would change.
    buffer->setPixel32(0, 0, int(0xFFABCDEF));
    image->set_color(0x00FF00);
    EXPECT_EQ(gfxtest::bufferOf(image), buffer);
    EXPECT_EQ(buffer->getPixel32(0, 0), int(0xFFABCDEF));

    struct {
        double in, stored;
    } alphas[] = {{-0.5, 0}, {1.5, 1}, {0.25, 0.25}};
    for (auto a : alphas) EXPECT_EQ(image->set_alpha(a.in), a.stored);
    rt::setProperty(image, "color", 0xFFFFFF);
    rt::setProperty(image, "alpha", 1.0);
    // Setting white and full alpha by name removes the tint again.
    EXPECT_TRUE(rt::getField(image, "_tint").isNull());
    EXPECT_EQ(rt::getProperty(image, "alpha"), rt::Dynamic(1.0));
}

TEST_F(ImageTest, OriginAndScaledSizes) {
    auto image = rt::make<Image>(rt::Dynamic("gfx/Cursor.png"));
    image->centerOrigin();
    // Halves are rounded down: 15 / 2 gives 7.
    EXPECT_EQ(image->originX, 7);
    EXPECT_EQ(image->originY, 8);
    image->scaleX = 1.5;
    // 15 × 1.5 = 22.5 is reported as 22; the height is unscaled.
    EXPECT_EQ(image->get_scaledWidth(), 22);
    EXPECT_EQ(rt::getProperty(image, "scaledHeight"), rt::Dynamic(16));

    image->originX = image->originY = 0;
    image->x = 10;
    image->centerOO();  // keeps the picture in place
    // The origin becomes (7, 8) and x, y move by −7 and −8.
    EXPECT_EQ(image->x, 3);
    EXPECT_EQ(image->y, -8);
}

TEST_F(ImageTest, ImagesOfOneIdShareTheirMirror) {
    auto first = rt::make<Image>(rt::Dynamic("gfx/Doom.png"));
    auto second = rt::make<Image>(rt::Dynamic("gfx/Doom.png"));
    auto original = gfxtest::sourceOf(first);
    first->set_flipped(true);
    // The cache is keyed by the source's asset name; no key is passed to these images.
    auto flips = rt::getStatic(Image::staticClass(), "_flips").as<rt::DynamicObject>();  // the cache by name
    ASSERT_TRUE(flips);
    ASSERT_EQ(flips->names(), std::vector<std::string>{"gfx/Doom.png"});
    auto mirror = flips->get("gfx/Doom.png").as<BitmapData>();
    EXPECT_EQ(gfxtest::sourceOf(first), mirror);
    // Doom is 100 wide, so mirrored column 0 is original column 99.
    EXPECT_EQ(mirror->getPixel32(0, 3), original->getPixel32(99, 3));
    second->set_flipped(true);
    EXPECT_EQ(gfxtest::sourceOf(second), mirror);
    // Unflipping restores the original source and rebuilds the buffer from it.
    first->set_flipped(false);
    EXPECT_EQ(gfxtest::sourceOf(first), original);
    EXPECT_EQ(gfxtest::bufferOf(first)->getPixel32(0, 3), original->getPixel32(0, 3));
}

TEST_F(ImageTest, OnlyImagesWithAKeyCanFlip) {
    auto unnamed = rt::make<Image>(rt::Dynamic(checker(4, 4)));
    // set_flipped hands back the value asked for, even when the image stays unflipped.
    EXPECT_TRUE(unnamed->set_flipped(true));
    EXPECT_FALSE(unnamed->get_flipped());
    auto named = rt::make<Image>(rt::Dynamic(checker(4, 4)), nullptr, std::string("check"));
    named->set_flipped(true);
    EXPECT_TRUE(named->get_flipped());

    Brim::renderMode = gfxtest::hardwareMode();
    auto hardware = rt::make<Image>(rt::Dynamic("gfx/Doom.png"));
    // In hardware mode an image made from an asset path gets an empty _class, and that leaves it
    // unable to flip.
    EXPECT_EQ(rt::getField(hardware, "_class"), rt::Dynamic(""));
    hardware->set_flipped(true);
    EXPECT_FALSE(hardware->get_flipped());
}

TEST_F(ImageTest, FlippedHardwareQuadIsMirroredAndMovedRightByTheClipWidth) {
    Brim::renderMode = gfxtest::hardwareMode();
    auto image = rt::make<Image>(rt::Dynamic("gfx/Doom.png"), rt::make<Rectangle>(10, 0, 30, 8), std::string("d"));
    image->set_flipped(true);
    image->set_color(0x336699);
    image->set_alpha(0.5);
    image->scale = 2;
    // Renders with no target. The image's x of 0 is added to the point (5, 6), and the camera (1,
    // 2) is taken away.
    image->render(nullptr, rt::make<nme::geom::Point>(5, 6), rt::make<nme::geom::Point>(1, 2));
    auto region = gfxtest::fieldOf<AtlasRegion>(image, "_region");
    ASSERT_TRUE(region);
    // Layer 10 is where this quad was batched.
    auto batch = gfxtest::batchOf(region->parent, 10);
    ASSERT_TRUE(batch);
    const auto& l = *batch;
    // index counts the values written, so 11 means exactly one quad.
    ASSERT_EQ(l.index, 11);
    std::vector<double> q(l.data.begin(), l.data.begin() + 11);
    EXPECT_EQ(q[0], 5 - 1 + 30);  // point + x − camera, then right by the clip width
    EXPECT_EQ(q[1], 6 - 2);
    EXPECT_EQ(q[2], region->tileIndex);
    // The x scale is negated to mirror the quad and keeps the factor of 2; the y scale stays 2.
    EXPECT_EQ(q[3], -2);
    EXPECT_EQ(q[6], 2);
    EXPECT_DOUBLE_EQ(q[7], 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(q[9], 0x99 / 255.0);
    EXPECT_EQ(q[10], 0.5);
}

TEST_F(ImageTest, SourcesOfEveryKind) {
    // A 32 × 32 checker with one named region, 12 × 10 at (8, 8).
    auto atlas = rt::make<TextureAtlas>(rt::Dynamic(checker(32, 32)));
    atlas->defineRegion("corner", rt::make<Rectangle>(8, 8, 12, 10));
    auto fromAtlas = rt::make<Image>(rt::Dynamic(atlas), nullptr, std::string("corner"));
    // Atlas sources draw as quads even though the fixture is in buffer mode.
    EXPECT_FALSE(gfxtest::blits(fromAtlas));
    EXPECT_EQ(fromAtlas->get_width(), 12);
    // The clip is relative to the region, not to the atlas.
    EXPECT_EQ(fromAtlas->get_clipRect()->toString(), Rectangle(0, 0, 12, 10).toString());
    EXPECT_THROW(rt::make<Image>(rt::Dynamic(atlas), nullptr, std::string("none")), rt::Error);

    auto fromRegion = rt::make<Image>(rt::Dynamic(atlas->getRegion("corner")));
    EXPECT_EQ(gfxtest::fieldOf<AtlasRegion>(fromRegion, "_region"), atlas->getRegion("corner"));

    // Built by class name with only the asset path given.
    auto byName = rt::createInstance(Image::staticClass(), {"gfx/Cursor.png"});
    ASSERT_TRUE(byName);
    EXPECT_EQ(rt::getProperty(byName, "width"), rt::Dynamic(15));
    EXPECT_EQ(rt::getProperty(byName, "_class"), rt::Dynamic("gfx/Cursor.png"));

    try {
        rt::make<Image>(rt::Dynamic("gfx/NotThere.png"));
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.text(), "Invalid source image.");
    }
}

// The buffer, like the rest of an image's private state, follows its source: a write by name is
// refused and the image draws as before.
TEST_F(ImageTest, ABufferWrittenByNameIsRefused) {
    auto image = rt::make<Image>(rt::Dynamic(checker(4, 4)));
    // Each of these private fields must throw on a write by name.
    for (const char* member : {"_buffer", "_bufferRect", "_matrix", "_source", "_sourceRect", "_colorTransform"}) {
        try {
            rt::setField(image, member, rt::Dynamic());
            ADD_FAILURE() << member << " taken";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), std::string("com.brimlet.graphics.Image.") + member + " is read-only by name");
        }
    }
    ASSERT_TRUE(gfxtest::bufferOf(image));
    rt::setProperty(image, "alpha", 0.5);
    // An 8 × 8 opaque target; checker pixel (3, 3) is non-black, so even at half alpha it changes
    // the black pixel.
    auto target = rt::make<BitmapData>(8, 8, false, 0);
    image->render(target, Brim::zero, Brim::zero);
    EXPECT_NE(target->getPixel32(3, 3), int(0xFF000000)) << "drawn at half alpha";
}

}  // namespace
