/*
 * Checks the circle prototype graphic in two ways. First, it checks the pixels it puts on screen
 * when an entity draws it, in both the buffer and the hardware render paths. Second, it checks the
 * bounding-square image it builds in buffer mode. The pixel test looks at the centring, the colour
 * and the area. The fixture tests look at the image size and colour, at how the image follows
 * radius changes, at the error for a huge radius, and at reaching the class and its radius by
 * name.
 */
#include <gtest/gtest.h>

#include "../GraphicsTestSupport.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/prototype/Circle.h"
#include "nme/display/Sprite.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::Image;
using com::brimlet::graphics::prototype::Circle;

TEST(CirclePrototypePixels, CentredOnItsBoundingSquareInBothPaths) {
    for (bool buffer : {true, false}) {
        gfxtest::World world(200, 150, buffer);
        auto circle = Image::createCircle(10);
        world.add(circle, 50, 50);
        auto frame = world.frame();
        gfxtest::savePNG(frame, std::string("circle-") + (buffer ? "buffer" : "hardware"));
        // Graphic at (0, 0) of an entity at (50, 50): centred at (60, 60), within 50..69.
        auto c = gfxtest::coverage(*frame);
        EXPECT_GE(c.x0, 50) << buffer;
        EXPECT_GE(c.y0, 50) << buffer;
        EXPECT_LE(c.x1, 69) << buffer;
        EXPECT_LE(c.y1, 69) << buffer;
        // The midpoint of the covered span, taken at pixel edges. For example x0 = 50 and x1 = 69
        // give (50 + 69 + 1) / 2 = 60, so the drawn pixels sit evenly around x = 60.
        EXPECT_EQ((c.x0 + c.x1 + 1) / 2.0, 60) << buffer;
        EXPECT_EQ((c.y0 + c.y1 + 1) / 2.0, 60) << buffer;
        EXPECT_EQ(uint32_t(frame->getPixel32(60, 60)), 0xFFFFFFFFu) << buffer;
        EXPECT_EQ(uint32_t(frame->getPixel32(51, 51)), 0xFF000000u) << buffer << ": outside the circle";
        // Its area, edge coverage counted in part: pi r^2.
        double area = 0;
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) area += (frame->getPixel32(x, y) & 0xFF) / 255.0;
        // With radius 10, pi r^2 = 314.16. The margin of 3 allows for the partly covered edge
        // pixels.
        EXPECT_NEAR(area, 314.16, 3) << buffer;
    }
}

class CirclePrototypeTest : public gfxtest::BufferModeTest {};

TEST_F(CirclePrototypeTest, ImageIsTheBoundingSquare) {
    auto circle = rt::make<Circle>(10, 0x0000FF);
    ASSERT_TRUE(circle->image);
    auto source = gfxtest::sourceOf(circle->image);
    EXPECT_EQ(source->get_width(), 20);
    EXPECT_EQ(source->get_height(), 20);
    EXPECT_EQ(uint32_t(source->getPixel32(10, 10)), 0xFF0000FFu);
    // Shifting right by 24 leaves only the alpha byte.
    EXPECT_EQ(uint32_t(source->getPixel32(0, 0)) >> 24, 0u) << "transparent corners";
    // The shared sprite keeps the circle until its next user clears it.
    EXPECT_FALSE(Brim::sprite->get_graphics()->empty());

    auto before = circle->image;
    // A radius of 0 leaves the existing image in place.
    circle->set_radius(0);
    EXPECT_EQ(circle->image, before);
    circle->set_radius(3);
    EXPECT_EQ(gfxtest::sourceOf(circle->image)->get_width(), 6);
    // A negative radius never builds an image.
    EXPECT_FALSE(rt::make<Circle>(-4)->image);
}

TEST_F(CirclePrototypeTest, AnAbsurdRadiusIsRefusedByTheBitmap) {
    try {
        // Twice this radius is far beyond any bitmap side, so the build must throw an error whose
        // text says "too large".
        rt::make<Circle>(2000000000);
        ADD_FAILURE() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_NE(e.text().find("too large"), std::string::npos) << e.text();
    }
}

TEST_F(CirclePrototypeTest, ReachableByName) {
    // Calls the static method by its name, with the radius and colour as arguments, then casts the
    // result to a Circle.
    auto circle = rt::callStatic(Image::staticClass(), "createCircle", {4, 0xFF0000}).as<Circle>();
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->get_radius(), 4);
    // Writing the property runs set_radius, so the image is rebuilt at 2 * 5 = 10 pixels wide.
    rt::setProperty(circle, "radius", 5);
    EXPECT_EQ(gfxtest::sourceOf(circle->image)->get_width(), 10);
}

}  // namespace
