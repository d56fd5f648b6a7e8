// PNG bytes into a bitmap (BitmapData::loadFromBytes and the PNG codec behind it), then the bitmap
// in use: read back, copied and drawn scaled into another.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/codec/PngCodec.h"

using nme::display::BitmapData;

namespace {

std::uint32_t bigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (fuzz::silenceTraces(), true);
    (void)ready;
    rt::resetStatics();

    std::string error;
    auto bitmap = nme::codec::PngCodec::read(data, size, error);
    auto again = BitmapData::loadFromBytes(data, size);
    FUZZ_CHECK(bool(bitmap) == bool(again), "the codec and loadFromBytes disagree");
    if (!bitmap) {
        FUZZ_CHECK(!error.empty(), "a refused PNG gives no reason");
        return 0;
    }
    const int w = bitmap->get_width(), h = bitmap->get_height();
    FUZZ_CHECK(size >= 24 && std::uint32_t(w) == bigEndian(data + 16) && std::uint32_t(h) == bigEndian(data + 20),
               "the bitmap's size is not the header's");
    FUZZ_CHECK(w > 0 && h > 0 && w <= BitmapData::MAX_SIDE && h <= BitmapData::MAX_SIDE &&
                   std::int64_t(w) * h <= BitmapData::MAX_PIXELS,
               "a bitmap beyond the caps was decoded");
    FUZZ_CHECK(bitmap->get_transparent(), "a decoded PNG must keep its alpha");

    // Both decodes of the same bytes give the same pixels (sampled: a bitmap may be large).
    const int stepX = w > 64 ? w / 64 : 1, stepY = h > 64 ? h / 64 : 1;
    for (int y = 0; y < h; y += stepY)
        for (int x = 0; x < w; x += stepX)
            FUZZ_CHECK(bitmap->getPixel32(x, y) == again->getPixel32(x, y), "two decodes of one PNG differ");

    // The decoded pixels feed the drawing operations the engine uses on images.
    auto target = rt::make<BitmapData>(32, 32, true, 0);
    target->copyPixels(bitmap, bitmap->get_rect(), rt::make<nme::geom::Point>(-3, 5), nullptr, nullptr, true);
    auto m = rt::make<nme::geom::Matrix>();
    m->scale(32.0 / w, 32.0 / h);
    target->draw(bitmap, m, nullptr, "", nullptr, true);
    auto copy = bitmap->clone();
    FUZZ_CHECK(copy->get_width() == w && copy->get_height() == h, "a clone changed size");
    return 0;
}
