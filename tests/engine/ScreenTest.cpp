/*
 * Tests the screen's transform properties, its double-buffered bitmaps, capture, and Brim::resize,
 * starting from a 40 by 30 buffer-mode setup. CountingScreen counts calls to update, which the
 * tests treat as rebuilds of the transform, so they can tell when a setter triggers one. Private
 * fields such as _matrix, _sprite and _bitmap are read by name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestSupport.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/graphics/Image.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Enum.h"

using com::brimlet::Brim;
using com::brimlet::RenderMode;
using com::brimlet::Screen;

namespace screentest {

// Counts rebuilds of the transform.
class CountingScreen : public Screen {
    BRIM_CLASS(CountingScreen, Screen)
public:
    int rebuilds = 0;
    // Counts the call and then runs the real update.
    void update() override {
        ++rebuilds;
        Screen::update();
    }
};
BRIM_REFLECT(CountingScreen, "enginetest.CountingScreen") {}

}  // namespace screentest

namespace {

class ScreenTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        // Sets only the bit for BUFFER; its index is 0, so the mode value is 1.
        Brim::renderMode = 1 << RenderMode::BUFFER()->index();
        Brim::width = 40;
        Brim::height = 30;
        Brim::bounds = rt::make<nme::geom::Rectangle>(0, 0, 40, 30);
        screen = rt::make<screentest::CountingScreen>();
        // Installs this screen globally, so Brim::resize and Brim::buffer act on it.
        Brim::screen = screen;
    }
    rt::Ref<screentest::CountingScreen> screen;
    rt::Ref<nme::display::Sprite> sprite() const { return rt::getField(screen, "_sprite").as<nme::display::Sprite>(); }
};

// The angle is stored as radians in _angle and read back in degrees. Setting an unchanged angle
// does not rebuild the transform.
TEST_F(ScreenTest, AngleIsKeptInRadians) {
    int before = screen->rebuilds;
    rt::setProperty(screen, "angle", 90.0);
    EXPECT_DOUBLE_EQ(rt::getField(screen, "_angle").asFloat(), 3.141592653589793 / 2);
    EXPECT_NEAR(screen->get_angle(), 90, 1e-12);
    EXPECT_EQ(screen->rebuilds, before + 1);
    screen->set_angle(90);
    EXPECT_EQ(screen->rebuilds, before + 1);  // same value: no rebuild
}

TEST_F(ScreenTest, FullScaleIsScaleTimesAxisScale) {
    screen->set_scale(2);
    EXPECT_EQ(rt::getProperty(screen, "scaleX"), rt::Dynamic(1.0));
    rt::setProperty(screen, "scaleX", 1.5);
    // fullScaleX is scale times scaleX: 2 * 1.5 = 3.
    EXPECT_EQ(screen->fullScaleX, 3);
    screen->set_scaleX(1);
    EXPECT_EQ(screen->fullScaleX, 2);
    EXPECT_EQ(screen->set_scaleY(4), 4);  // setters return their argument
    EXPECT_EQ(screen->fullScaleY, 8);
}

// Without rotation, the matrix holds only scale and x: tx 7, ty 0, a 2. With 30 degrees, the pivot
// (100, 50) still maps to (207, 100).
TEST_F(ScreenTest, OriginMattersOnlyWithARotation) {
    screen->set_x(7);
    screen->set_originX(100);
    screen->set_originY(50);
    screen->set_scale(2);
    auto matrix = rt::getField(screen, "_matrix").as<nme::geom::Matrix>();
    ASSERT_TRUE(matrix);
    auto& m = *matrix;
    EXPECT_EQ(m.tx, 7);
    EXPECT_EQ(m.ty, 0);
    EXPECT_EQ(m.a, 2);

    screen->set_angle(30);
    // The pivot lands where it would without the rotation.
    EXPECT_NEAR(m.mapX(100, 50), 100 * 2 + 7, 1e-9);
    EXPECT_NEAR(m.mapY(100, 50), 50 * 2, 1e-9);
    // The sprite carries the transform.
    auto sm = sprite()->getMatrix();
    EXPECT_NEAR(sm->mapX(0, 0), m.tx, 1e-9);
}

// Writes to color are ignored and it stays 0.
TEST_F(ScreenTest, ColourCannotBeChanged) {
    rt::setProperty(screen, "color", 0xFF0000);
    EXPECT_EQ(screen->get_color(), 0);
    EXPECT_EQ(rt::getField(screen, "_color"), rt::Dynamic(0));
    // Its setter still answers with its argument, so a chained assignment passes the value on.
    EXPECT_EQ(screen->set_color(0x00FF00), 0x00FF00);
    EXPECT_EQ(rt::callMethod(screen, "set_color", {0x0000FF}), rt::Dynamic(0x0000FF));
    EXPECT_EQ(screen->get_color(), 0);
}

TEST_F(ScreenTest, AngleSetterAnswersInRadiansOnceChanged) {
    // The one setter that does not answer with its argument: a change answers the stored radians.
    EXPECT_DOUBLE_EQ(screen->set_angle(180), 3.141592653589793);
    EXPECT_EQ(screen->set_angle(180), 180);  // unchanged: the value given
    EXPECT_DOUBLE_EQ(rt::callMethod(screen, "set_angle", {90.0}).asFloat(), 3.141592653589793 / 2);
}

// resize builds two transparent 40-wide bitmaps and shows the first, whose data is Brim::buffer.
// swap points Brim::buffer at the other, refresh clears it, and redraw shows it.
TEST_F(ScreenTest, BuffersSwapClearAndShow) {
    screen->resize();
    rt::Args bitmaps = enginetest::itemsOf(screen, "_bitmap");
    ASSERT_EQ(bitmaps.size(), 2u);
    auto b0 = bitmaps[0].as<nme::display::Bitmap>(), b1 = bitmaps[1].as<nme::display::Bitmap>();
    ASSERT_TRUE(b0 && b1);
    EXPECT_EQ(Brim::buffer, b0->get_bitmapData());
    EXPECT_TRUE(b0->get_visible());
    EXPECT_FALSE(b1->get_visible());
    EXPECT_EQ(b0->get_bitmapData()->get_width(), 40);
    EXPECT_TRUE(b0->get_bitmapData()->get_transparent());
    EXPECT_EQ(b0->get_pixelSnapping(), "never");

    screen->swap();
    EXPECT_EQ(Brim::buffer, b1->get_bitmapData());
    Brim::buffer->setPixel32(3, 3, int(0xFFFF0000));
    screen->refresh();
    EXPECT_EQ(Brim::buffer->getPixel32(3, 3), 0);  // cleared to transparent black
    EXPECT_TRUE(b0->get_visible());  // still showing the old frame until redraw
    screen->redraw();
    EXPECT_TRUE(b1->get_visible());
    EXPECT_FALSE(b0->get_visible());

    screen->set_smoothing(true);
    EXPECT_TRUE(screen->get_smoothing());
    screen->resize();  // new bitmaps: the old ones leave the sprite and smoothing is lost
    EXPECT_FALSE(screen->get_smoothing());
    EXPECT_EQ(sprite()->get_numChildren(), 2);
    EXPECT_EQ(b0->get_bitmapData()->get_width(), 0);  // released
    // Called with null; the test only needs the call to return.
    screen->disposeBitmap(nullptr);
}

// capture copies the pixels of the current buffer into an image's _source, and later writes to the
// buffer do not reach it.
TEST_F(ScreenTest, CaptureCopiesTheShownBitmap) {
    screen->resize();
    Brim::buffer->setPixel32(1, 2, int(0xFF00FF00));
    auto image = screen->capture();
    ASSERT_TRUE(image);
    auto copy = rt::getField(image, "_source").as<nme::display::BitmapData>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, Brim::buffer);
    EXPECT_EQ(uint32_t(copy->getPixel32(1, 2)), 0xFF00FF00u);
    Brim::buffer->setPixel32(1, 2, 0);
    EXPECT_EQ(uint32_t(copy->getPixel32(1, 2)), 0xFF00FF00u);  // a copy, not the live buffer
}

// At scale 2, a 1000 by 801 window gives 500 by 400, since 801 / 2 is truncated to 400. The window
// sizes are kept as given.
TEST_F(ScreenTest, BrimResizeUsesTheFullScale) {
    screen->set_scale(2);
    Brim::resize(1000, 801);
    EXPECT_EQ(Brim::width, 500);
    EXPECT_EQ(Brim::height, 400);
    EXPECT_EQ(Brim::halfWidth, 250);
    EXPECT_EQ(Brim::halfHeight, 200);
    EXPECT_EQ(Brim::windowWidth, 1000);
    EXPECT_EQ(Brim::windowHeight, 801);
    EXPECT_EQ(Brim::bounds->width, 500);
    EXPECT_EQ(screen->width, 500);
    EXPECT_EQ(Brim::buffer->get_height(), 400);

    // A zero-sized window or a zero scale keeps the old sizes instead of dividing by zero.
    Brim::resize(0, 0);
    EXPECT_EQ(Brim::width, 500);
    screen->set_scale(0);
    Brim::resize(1000, 800);
    EXPECT_EQ(Brim::width, 500);
    // The window sizes stay at the last accepted resize too.
    EXPECT_EQ(Brim::windowWidth, 1000);
    EXPECT_EQ(Brim::windowHeight, 801);
}

// BUFFER has index 0 and so bit value 1. A mask of 3 has both modes, while 2 lacks BUFFER.
// createEnum throws on an unknown name, and also on arguments for a constructor that takes none.
TEST_F(ScreenTest, RenderModeValues) {
    EXPECT_EQ(RenderMode::HARDWARE()->toString(), "RenderMode.HARDWARE");
    EXPECT_EQ(RenderMode::BUFFER()->index(), 0);
    EXPECT_TRUE(RenderMode::has(3, RenderMode::BUFFER()) && RenderMode::has(3, RenderMode::HARDWARE()));
    EXPECT_FALSE(RenderMode::has(2, RenderMode::BUFFER()));
    EXPECT_EQ(rt::createEnum(RenderMode::staticClass(), "BUFFER"), RenderMode::BUFFER());
    EXPECT_THROW(rt::createEnum(RenderMode::staticClass(), "SOFTWARE"), rt::Error);
    EXPECT_THROW(rt::createEnum(RenderMode::staticClass(), "BUFFER", {0}), rt::Error);
}

}  // namespace
