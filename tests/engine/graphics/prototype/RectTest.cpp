/*
 * Checks the rectangle prototype graphic. The pixel test draws it in both render paths and checks
 * that it fills exactly its width by height. The fixture tests check the image it builds in buffer
 * mode, which holds the given colour at full alpha. They check when a setter rebuilds that image
 * and when it keeps the old one, and that no image is made in the hardware path or for a zero
 * size. Finally they show that rendering without an image draws nothing, and that a property write
 * runs the setter while a field write only stores the value.
 */
#include <gtest/gtest.h>

#include "../GraphicsTestSupport.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/prototype/Rect.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::Image;
using com::brimlet::graphics::prototype::Rect;

TEST(RectPrototypePixels, CreateRectIsAWhiteRectangleInBothPaths) {
    for (bool buffer : {true, false}) {
        gfxtest::World world(200, 150, buffer);
        auto rect = Image::createRect(40, 20);
        rect->x = 3;  // the buffer path draws the inner image, which ignores the shape's own offset
        world.add(rect, 30, 20);
        auto frame = world.frame();
        gfxtest::savePNG(frame, std::string("rect-") + (buffer ? "buffer" : "hardware"));
        auto c = gfxtest::coverage(*frame);
        // In the buffer path the shape's x of 3 is ignored, so the left edge is the entity's x of
        // 30. In the hardware path the offset is added, giving 33.
        int left = buffer ? 30 : 33;
        // Exactly 40 * 20 = 800 pixels are lit, so the edges carry no partial coverage.
        EXPECT_EQ(c.count, 40 * 20) << buffer;
        EXPECT_EQ(c.x0, left) << buffer;
        EXPECT_EQ(c.y0, 20) << buffer;
        EXPECT_EQ(c.x1, left + 39) << buffer;
        EXPECT_EQ(c.y1, 39) << buffer;
        EXPECT_EQ(uint32_t(frame->getPixel32(left + 20, 30)), 0xFFFFFFFFu) << buffer;
    }
}

class RectPrototypeTest : public gfxtest::BufferModeTest {};

TEST_F(RectPrototypeTest, ImageFollowsTheSizeAndColour) {
    auto rect = rt::make<Rect>(4, 3, 0x336699);
    ASSERT_TRUE(rect->image);
    auto source = gfxtest::sourceOf(rect->image);
    EXPECT_EQ(source->get_width(), 4);
    EXPECT_EQ(source->get_height(), 3);
    // The colour is given without an alpha byte, yet the pixel is read back with alpha 0xFF.
    EXPECT_EQ(uint32_t(source->getPixel32(3, 2)), 0xFF336699u) << "opaque, whatever the alpha byte";

    auto before = rect->image;
    rect->set_color(0x336699);
    EXPECT_EQ(rect->image, before) << "the same colour rebuilds nothing";
    rect->set_color(0x00FF00);
    EXPECT_NE(rect->image, before);
    // The pixel at (0, 0) shows that the new image takes the new colour across the whole
    // rectangle.
    EXPECT_EQ(uint32_t(gfxtest::sourceOf(rect->image)->getPixel32(0, 0)), 0xFF00FF00u);

    // A size of 0 keeps the image it has, or never makes one.
    before = rect->image;
    rect->set_width(0);
    EXPECT_EQ(rect->image, before);
    EXPECT_FALSE(rt::make<Rect>(0, 5)->image);
    EXPECT_FALSE(rt::make<Rect>(5, 0)->image);

    // In the hardware path no image is made.
    Brim::renderMode = gfxtest::hardwareMode();
    EXPECT_FALSE(rt::make<Rect>(5, 5)->image);
}

TEST_F(RectPrototypeTest, NoImageDrawsNothing) {
    // The target is opaque black, so any drawn pixel would show up in the coverage count.
    auto target = rt::make<nme::display::BitmapData>(20, 20, false, int(0xFF000000));
    auto rect = rt::make<Rect>(0, 5);
    // A rectangle of width 0 has no image to copy, so rendering leaves the target as it was.
    rect->render(target, rt::make<nme::geom::Point>(2, 2), rt::make<nme::geom::Point>(0, 0));
    EXPECT_EQ(gfxtest::coverage(*target).count, 0);
}

TEST_F(RectPrototypeTest, ReachableByName) {
    auto rect = rt::callStatic(Image::staticClass(), "createRect", {6, 2}).as<Rect>();
    ASSERT_TRUE(rect);
    // Called with only a width and height, the colour defaults to white.
    EXPECT_EQ(rect->get_color(), 0xFFFFFF);
    // Property semantics run the setter and rebuild; a field write only stores.
    auto first = rect->image;
    rt::setProperty(rect, "height", 7);
    EXPECT_EQ(gfxtest::sourceOf(rect->image)->get_height(), 7);
    auto second = rect->image;
    // A field write stores 9 without running set_width, so the image stays the same object built
    // for height 7.
    rt::setField(rect, "width", 9);
    EXPECT_EQ(rect->get_width(), 9);
    EXPECT_EQ(rect->image, second);
    EXPECT_NE(first, second);
}

}  // namespace
