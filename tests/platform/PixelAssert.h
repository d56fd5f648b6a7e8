#pragma once
// Pixel reads and tolerant colour comparisons shared by the drawing tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "nme/display/BitmapData.h"

namespace pixeltest {

inline std::uint32_t px(const rt::Ref<nme::display::BitmapData>& b, int x, int y) {
    return std::uint32_t(b->getPixel32(x, y));
}

// Every channel within `tolerance` of the expected straight ARGB value.
inline ::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within " << std::dec
                                                 << tolerance << " of 0x" << std::hex << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pixeltest
