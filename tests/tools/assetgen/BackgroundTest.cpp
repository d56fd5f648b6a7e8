#include "GameArt.h"
#include "Surface.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace assetgen::test {
namespace {

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// The pattern painted over two tiles by two must be the tile itself four times over: any shape that
// is cut at a tile edge instead of continuing on the other side breaks this.
TEST(BackgroundTest, TileRepeatsWithoutSeams) {
    Surface tile(kBackgroundTile, kBackgroundTile);
    paintBackground(tile);
    Surface wide(2 * kBackgroundTile, 2 * kBackgroundTile);
    paintBackground(wide);

    int worst = 0;
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x)
            worst = std::max(worst, channelDistance(wide.pixel(x, y), tile.pixel(x % kBackgroundTile, y % kBackgroundTile)));
    EXPECT_LE(worst, 1);

    // An opaque tile: the game fills the screen with it.
    for (int y = 0; y < kBackgroundTile; ++y)
        for (int x = 0; x < kBackgroundTile; ++x) ASSERT_EQ(tile.pixel(x, y) >> 24, 0xFFu) << x << "," << y;
}

}  // namespace
}  // namespace assetgen::test
