/*
 * Checks that Brim::createBitmap sizes, flags and fills a BitmapData as each table row expects,
 * and that the same call made by name through the class registry, with only width and height
 * given, fills in its remaining arguments. Each test calls rt::initStatics before its first Brim
 * call.
 */
#include <gtest/gtest.h>

#include "com/brimlet/Brim.h"
#include "nme/display/BitmapData.h"
#include "rt/ClassInfo.h"

using com::brimlet::Brim;

namespace {

struct BitmapCase {
    const char* name;
    int width, height;
    bool transparent;
    int color;
    int expectedWidth, expectedHeight;
    int pixel;  // 0xAARRGGBB at (0, 0); 0 for an empty bitmap
};

TEST(BrimCreateBitmap, SizesTransparencyAndFill) {
    rt::initStatics();
    // An opaque bitmap reads back with alpha forced to FF (0x12345678 gives 0xFF345678), while a
    // transparent one keeps the 0x80 it was given; a zero or negative size gives a 0 by 0 bitmap
    // whatever the colour, and reading (0, 0) from it gives 0.
    const BitmapCase cases[] = {
        {"default: opaque, filled with 0", 4, 4, false, 0, 4, 4, int(0xFF000000)},
        {"opaque ignores the colour's alpha", 3, 2, false, 0x12345678, 3, 2, int(0xFF345678)},
        {"transparent keeps the alpha", 2, 5, true, int(0x80FF0000), 2, 5, int(0x80FF0000)},
        {"transparent and clear", 1, 1, true, 0, 1, 1, 0},
        {"zero size is empty", 0, 0, false, 0, 0, 0, 0},
        {"negative size is empty", -3, 4, true, int(0xFFFFFFFF), 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto b = Brim::createBitmap(c.width, c.height, c.transparent, c.color);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(b->get_width(), c.expectedWidth) << c.name;
        EXPECT_EQ(b->get_height(), c.expectedHeight) << c.name;
        EXPECT_EQ(b->get_transparent(), c.transparent) << c.name;
        EXPECT_EQ(b->getPixel32(0, 0), c.pixel) << c.name;
        // An empty bitmap has no last pixel, so only the (0, 0) read is made for it; for the
        // others the far corner must match too.
        if (c.expectedWidth > 0) {
            EXPECT_EQ(b->getPixel32(c.expectedWidth - 1, c.expectedHeight - 1), c.pixel) << c.name;
        }
    }
}

TEST(BrimCreateBitmap, ByNameWithDefaults) {
    rt::initStatics();
    // Opaque black at (2, 2) shows that the omitted transparent and colour arguments default to
    // false and 0.
    auto b = rt::callStatic(Brim::staticClass(), "createBitmap", {4, 4}).as<nme::display::BitmapData>();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->get_transparent());
    EXPECT_EQ(b->getPixel32(2, 2), int(0xFF000000));
}

}  // namespace
