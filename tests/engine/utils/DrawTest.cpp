/*
 * Tests Draw, a set of static drawing calls that write into a target bitmap chosen by setTarget,
 * offset by a camera point and optionally blended. Pixel calls such as line, circle, plain rect
 * and hitbox write opaque colours directly. Calls with alpha below 1 or a blend mode, and the Plus
 * and curve calls, take a vector path through a scratch sprite drawn into the target. The fixture
 * gives each test a black 20×20 target, and drawn() reduces it to the set of non-black pixels for
 * exact comparison. The free tests cover Draw without a target, in hardware mode, and in buffer
 * mode, where the engine sets the target itself.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/prototype/Rect.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/utils/Draw.h"
#include "nme/display/BlendMode.h"
#include "nme/display/Sprite.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::graphics::Image;
using com::brimlet::graphics::atlas::AtlasData;
using com::brimlet::utils::Draw;
using nme::display::BitmapData;
using nme::geom::Point;
using Pixels = std::set<std::pair<int, int>>;

// Draw's internal statics, read by name as the class lists them.
template <class T>
rt::Ref<T> drawStatic(const std::string& name) {
    // Reads a Draw static by its reflected name, so tests can check which bitmap and point Draw
    // currently holds.
    return rt::getStatic(Draw::staticClass(), name).as<T>();
}

// Opaque black, the fill of every fresh target. The int cast keeps the bit pattern as a signed
// pixel value.
const int Black = int(0xFF000000);

// The pixels of `b` that are not black.
Pixels drawn(const BitmapData& b) {
    // Scans every pixel. Using a set makes the comparison independent of the order pixels were
    // drawn in.
    Pixels out;
    for (int y = 0; y < b.get_height(); ++y)
        for (int x = 0; x < b.get_width(); ++x)
            if (b.getPixel32(x, y) != Black) out.insert({x, y});
    return out;
}

class DrawTest : public gfxtest::BufferModeTest {
protected:
    void SetUp() override {
        BufferModeTest::SetUp();
        // Opaque and filled black, so any drawn pixel differs from Black. Tests that need a camera
        // or blend mode call setTarget again.
        target = rt::make<BitmapData>(20, 20, false, Black);
        Draw::setTarget(target);
    }
    // Unsigned, so pixels compare directly with literals such as 0xFFFFFFFFu.
    uint32_t at(int x, int y) const { return uint32_t(target->getPixel32(x, y)); }
    rt::Ref<BitmapData> target;
};

TEST_F(DrawTest, LinePixels) {
    // Each case lists every expected pixel. For example, 0,0 to 5,2 steps y at x 2 and 4, so each
    // y value covers two columns.
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        Pixels want;
    } cases[] = {
        {"x-major, error term from 0.5", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"diagonal takes the y-major branch", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"backwards", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {"a point", 4, 4, 4, 4, {{4, 4}}},
        {"vertical", 2, 5, 2, 2, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
        {"horizontal, clamped at the left", -10, 5, 3, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
        // Both ends beyond one edge clamp onto one pixel: that pixel, and the line ends.
        {"vertical, both ends above", 3, -10, 3, -20, {{3, 0}}},
        {"horizontal, both ends right", 30, 7, 40, 7, {{19, 7}}},
        // Both ends clamped to x = 0 but the slope is kept: x steps out of the target and only the
        // pixels that stay inside show, the last one always.
        {"sloped, both ends left", -10, 0, -4, 12, {{0, 0}, {0, 12}}},
    };
    // Cleared before each case, since every case draws into the same target.
    for (const auto& c : cases) {
        target->fillRect(target->get_rect(), Black);
        // No colour argument, so the default white is used.
        Draw::line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(drawn(*target), c.want) << c.name;
    }
}

TEST_F(DrawTest, PixelColoursAreOpaque) {
    // A one-pixel line in the default colour, white at full alpha.
    Draw::line(0, 0, 0, 0);
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu) << "the default colour";
    // The alpha byte given is dropped and the pixel is written with FF alpha.
    Draw::line(1, 1, 1, 1, int(0x80112233u));
    EXPECT_EQ(at(1, 1), 0xFF112233u);
    // Radius 0 draws only the centre, here with a colour given without any alpha byte.
    Draw::circle(10, 10, 0, 0x445566);
    EXPECT_EQ(at(10, 10), 0xFF445566u);
}

TEST_F(DrawTest, MidpointCircle) {
    // Radius 4 around 10,10: 24 pixels spanning 6 to 14 on both axes, symmetric about both axes
    // through the centre.
    Draw::circle(10, 10, 4);
    EXPECT_EQ(drawn(*target), (Pixels{{6, 9},   {6, 10},  {6, 11},  {7, 7},  {7, 8},  {7, 12}, {7, 13}, {8, 7},
                                      {8, 13},  {9, 6},   {9, 14},  {10, 6}, {10, 14}, {11, 6}, {11, 14}, {12, 7},
                                      {12, 13}, {13, 7},  {13, 8},  {13, 12}, {13, 13}, {14, 9}, {14, 10}, {14, 11}}));
    target->fillRect(target->get_rect(), Black);
    Draw::circle(10, 10, 1);
    // Radius 1 gives the four neighbours, with no centre pixel.
    EXPECT_EQ(drawn(*target), (Pixels{{10, 11}, {10, 9}, {11, 10}, {9, 10}}));
    target->fillRect(target->get_rect(), Black);
    Draw::circle(10, 10, -2);  // only the four axis pixels, at the signed radius
    EXPECT_EQ(drawn(*target), (Pixels{{10, 8}, {10, 12}, {12, 10}, {8, 10}}));
    // Pixels beyond the target are left out; a circle far off draws nothing and ends.
    target->fillRect(target->get_rect(), Black);
    // Centred on the corner: only the part with non-negative coordinates lands, including 3,0.
    Draw::circle(0, 0, 3);
    EXPECT_TRUE(drawn(*target).count({3, 0}));
    // Coordinates near the int limits: the call must simply return.
    Draw::circle(2000000000, -2000000000, 5);
}

TEST_F(DrawTest, CameraMovesEverything) {
    // A fractional camera: 5.5 becomes 5 when pixel calls subtract it.
    auto camera = rt::make<Point>(5.5, 2);
    Draw::setTarget(target, camera);
    // 6 − 5.5 = 0.5 and 3 − 2 = 1, so the pixel lands at 0,1.
    Draw::line(6, 3, 6, 3);
    EXPECT_EQ(at(0, 1), 0xFFFFFFFFu) << "clamped, then truncated";
    // 10 − 5 = 5 and 10 − 2 = 8.
    Draw::circle(10, 10, 0);
    EXPECT_EQ(at(5, 8), 0xFFFFFFFFu) << "the centre less the truncated camera";
    Draw::rect(10, 10, 2, 2, 0x00FF00);
    EXPECT_EQ(at(5, 8), 0xFF00FF00u);
    // The engine's camera is the same object: later moves apply.
    Brim::camera->x = 3;
    // Points Draw back at the engine's buffer and camera.
    Draw::resetTarget();
    EXPECT_EQ(drawStatic<Point>("_camera"), Brim::camera);
    EXPECT_EQ(drawStatic<BitmapData>("_target"), Brim::buffer);
    Brim::camera->x = 4;
    EXPECT_EQ(drawStatic<Point>("_camera")->x, 4);
}

TEST_F(DrawTest, RectFastAndVectorPaths) {
    // 3×2 at 1,1 covers x 1 to 3 and y 1 to 2, so 4,2 stays black.
    Draw::rect(1, 1, 3, 2, int(0x40FF0000u));
    EXPECT_EQ(at(1, 1), 0xFFFF0000u) << "alpha 1, no blend: filled opaque";
    EXPECT_EQ(at(3, 2), 0xFFFF0000u);
    EXPECT_EQ(at(4, 2), uint32_t(Black));

    // Half alpha through the scratch sprite: half red over black. An opaque colour's alpha byte is
    // cleared and the alpha argument rules.
    Draw::rect(10, 10, 4, 4, int(0xFFFF0000u), 0.5);
    // The red channel should be about half of 255, with green and blue zero.
    uint32_t half = at(11, 11);
    EXPECT_NEAR(int((half >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(half & 0xFFFF, 0u);

    // A blend mode takes the vector path even at alpha 1: multiply over grey.
    target->fillRect(target->get_rect(), int(0xFF808080u));
    // No camera, and MULTIPLY as the blend mode for every later call.
    Draw::setTarget(target, nullptr, nme::display::BlendMode::MULTIPLY);
    Draw::rect(0, 0, 5, 5, 0xFF0000);
    // Red 255 multiplied over grey 0x80 leaves about 0x80; green and blue multiply to 0.
    EXPECT_NEAR(int((at(2, 2) >> 16) & 0xFF), 128, 2) << "multiplied, not replaced";
    EXPECT_EQ(at(2, 2) & 0xFFFF, 0u);
}

TEST_F(DrawTest, Hitbox) {
    // x 10.7 truncates to 10, so the 5×4 box spans x 10 to 14 and y 3 to 6.
    auto e = rt::make<Entity>(10.7, 3.0);
    e->setHitbox(5, 4);
    Draw::hitbox(e);
    Pixels outline;
    // Top and bottom rows, then left and right columns. The set absorbs the corners added twice.
    for (int x = 10; x < 15; ++x) outline.insert({x, 3}), outline.insert({x, 6});
    for (int y = 3; y < 7; ++y) outline.insert({10, y}), outline.insert({14, y});
    EXPECT_EQ(drawn(*target), outline) << "truncated to x 10";

    target->fillRect(target->get_rect(), Black);
    // With false the box is filled: 5 × 4 = 20 pixels.
    Draw::hitbox(e, false, 0x0000FF);
    EXPECT_EQ(at(12, 4), 0xFF0000FFu);
    EXPECT_EQ(drawn(*target).size(), 20u) << "5 x 4, wherever the fraction lands";

    target->fillRect(target->get_rect(), Black);
    // Alpha 0.5 sends the fill down the vector path, so the blue channel is about half.
    Draw::hitbox(e, false, 0x0000FF, 0.5);
    EXPECT_NEAR(int(at(12, 4) & 0xFF), 128, 2);
}

TEST_F(DrawTest, VectorLinesCurvesAndCircles) {
    // A horizontal vector line along y 10: its middle is red, and 4 pixels below stays black.
    Draw::linePlus(2, 10, 18, 10, 0xFF0000, 1, 1);
    EXPECT_GT((at(10, 10) >> 16) & 0xFF, 100u);
    EXPECT_EQ(at(10, 14), uint32_t(Black));

    target->fillRect(target->get_rect(), Black);
    // Ends at y 18 and control point 10,0. The quadratic's midpoint is 0.25·18 + 0.5·0 + 0.25·18 =
    // 9 in y, at x 9.75, which the loop below searches around.
    Draw::curve(0, 18, 10, 0, 19, 18, 2, 0x00FF00);
    EXPECT_EQ(at(10, 18), uint32_t(Black)) << "below the arc";
    EXPECT_EQ(at(10, 15), uint32_t(Black)) << "inside the arc";
    int onArc = 0;
    // Counts pixels in column 10, y 7 to 11, whose green channel exceeds 100.
    for (int y = 7; y <= 11; ++y) onArc += (at(10, y) >> 8 & 0xFF) > 100;
    EXPECT_GT(onArc, 0) << "the apex of the curve, halfway to its control point";

    target->fillRect(target->get_rect(), Black);
    Draw::circlePlus(10, 10, 5, int(0x80FFFFFFu));
    EXPECT_EQ(at(10, 10), 0xFFFFFFFFu) << "filled, colour without its alpha byte";
    EXPECT_EQ(at(1, 1), uint32_t(Black));
    target->fillRect(target->get_rect(), Black);
    // The false argument outlines instead of filling, so the centre stays black while 15,10 on the
    // right edge is lit.
    Draw::circlePlus(10, 10, 5, 0xFFFFFF, 1, false, 1);
    EXPECT_EQ(at(10, 10), uint32_t(Black)) << "outlined";
    EXPECT_GT(at(15, 10) & 0xFF, 100u);
}

TEST_F(DrawTest, GraphicEntityAndText) {
    // A 2×2 green image. With the engine camera at x 1 it should land at x 4 to 5.
    auto bitmap = rt::make<BitmapData>(2, 2, false, int(0xFF00FF00u));
    auto image = rt::make<Image>(rt::Dynamic(bitmap));
    Brim::camera->x = 1;
    Draw::graphic(image, 5, 5);
    EXPECT_EQ(drawn(*target), (Pixels{{4, 5}, {5, 5}, {4, 6}, {5, 6}})) << "with the engine's camera";
    Brim::camera->x = 0;

    target->fillRect(target->get_rect(), Black);
    // Camera back at 0: the non-relative image ignores the 5,5 arguments and lands at 0,0.
    image->relative = false;
    Draw::graphic(image, 5, 5);
    EXPECT_EQ(drawn(*target), (Pixels{{0, 0}, {1, 0}, {0, 1}, {1, 1}})) << "not relative: its own position";
    image->relative = true;

    target->fillRect(target->get_rect(), Black);
    image->visible = false;
    Draw::graphic(image, 5, 5);
    auto e = rt::make<Entity>(3.0, 4.0);
    // The entity has no graphic yet, so this draws nothing either.
    Draw::entity(e, 1, 1);
    EXPECT_TRUE(drawn(*target).empty()) << "an invisible graphic, an entity without one";

    image->visible = true;
    e->set_graphic(image);
    // Entity at 3,4 plus 1,1 gives 4,5, the same pixels as the camera-shifted image above.
    Draw::entity(e, 1, 1, true);
    EXPECT_EQ(drawn(*target), (Pixels{{4, 5}, {5, 5}, {4, 6}, {5, 6}}));

    target->fillRect(target->get_rect(), Black);
    // Only checks that more than four pixels changed, not the glyph shapes.
    Draw::text("Hi", 0, 0);
    EXPECT_GT(drawn(*target).size(), 4u) << "the text's glyphs";
}

TEST_F(DrawTest, ReachableByNameWithDefaults) {
    const rt::ClassInfo& cls = Draw::staticClass();
    // A trailing null colour acts like the default white.
    rt::callStatic(cls, "line", {0, 0, 3, 0, rt::Dynamic()});
    EXPECT_EQ(at(3, 0), 0xFFFFFFFFu);
    // Omitted trailing arguments take their defaults.
    rt::callStatic(cls, "rect", {5, 5, 2, 2});
    EXPECT_EQ(at(6, 6), 0xFFFFFFFFu);
    EXPECT_EQ(rt::getStatic(cls, "_target").as<BitmapData>(), target);
    EXPECT_EQ(rt::getStatic(cls, "_rect").as<nme::geom::Rectangle>(), Brim::rect) << "the shared rectangle itself";
}

// Before a target exists nothing is drawn, nothing fails, and no text is made.
TEST(DrawWithoutTarget, DoesNothing) {
    // A world that is not in buffer mode, with no setTarget call, so Draw's target is still null.
    gfxtest::World world(100, 100, false);
    ASSERT_FALSE(drawStatic<BitmapData>("_target"));
    auto e = rt::make<Entity>();
    e->setHitbox(4, 4);
    e->set_graphic(Image::createRect(3, 3));
    // Layer 10's sprite: its child count and graphics must be unchanged after every call below.
    auto sprite = AtlasData::getSpriteByLayer(10);
    int children = sprite->get_numChildren();
    Draw::line(0, 0, 5, 5);
    Draw::linePlus(0, 0, 5, 5);
    Draw::rect(0, 0, 5, 5, 0xFFFFFF, 0.5);
    Draw::circle(5, 5, 3);
    Draw::circlePlus(5, 5, 3);
    Draw::hitbox(e);
    Draw::curve(0, 0, 1, 1, 2, 2);
    Draw::graphic(e->get_graphic());
    Draw::entity(e);
    Draw::text("nothing");
    // drawToScreen does nothing without a target as well.
    Draw::drawToScreen();
    EXPECT_EQ(sprite->get_numChildren(), children);
    EXPECT_TRUE(sprite->get_graphics()->empty());
}

// In the hardware path a text makes a field in its layer's sprite; the one-off text takes it out.
TEST(DrawInHardwareMode, TextLeavesNoFieldBehind) {
    gfxtest::World world(100, 100, false);
    auto target = rt::make<BitmapData>(50, 50, false, Black);
    // A target is set even outside buffer mode, so text takes the hardware route.
    Draw::setTarget(target);
    auto sprite = AtlasData::getSpriteByLayer(10);
    int children = sprite->get_numChildren();
    // Five texts, yet the sprite's child count ends where it began.
    for (int i = 0; i < 5; ++i) Draw::text("again", 1, 1);
    EXPECT_EQ(sprite->get_numChildren(), children);
    world.render();
    // After rendering, no pixel of the captured frame shows the texts.
    EXPECT_EQ(gfxtest::coverage(*world.app.captureFrame()).count, 0);
}

// The engine points Draw at each BUFFER frame it builds, so a drawing in a graphic's render shows.
TEST(DrawInBufferMode, EachFrameDrawsIntoTheScreen) {
    // true selects buffer mode. Rendering one frame points Draw at the engine's buffer and camera.
    gfxtest::World world(100, 100, true);
    world.render();
    EXPECT_EQ(drawStatic<BitmapData>("_target"), Brim::buffer);
    EXPECT_EQ(drawStatic<Point>("_camera"), Brim::camera);
    // Drawn after the frame, straight into the engine's buffer.
    Draw::rect(10, 10, 5, 5, 0xFF0000);
    EXPECT_EQ(uint32_t(Brim::buffer->getPixel32(12, 12)), 0xFFFF0000u);
}

}  // namespace
