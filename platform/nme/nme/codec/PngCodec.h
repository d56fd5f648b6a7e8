#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rt/Object.h"

namespace nme::display {
class BitmapData;
}

namespace nme::codec {

// PNG files in and out of bitmaps. Reading checks the header's size against the bitmap caps
// before decoding (for a file, before reading past the header); a failure gives null and the
// reason in `error`.
class PngCodec {
public:
    // Files larger than this are refused unread.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t(256) << 20;

    static rt::Ref<display::BitmapData> read(const std::uint8_t* data, std::size_t size, std::string& error);
    // Only a regular file is read.
    static rt::Ref<display::BitmapData> readFile(const std::string& path, std::string& error);
    static bool writeFile(const display::BitmapData& bitmap, const std::string& path);
};

}  // namespace nme::codec
