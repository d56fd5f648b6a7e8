#include "nme/render/PngCodec.h"

#include <cairo.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "nme/display/BitmapData.h"

namespace nme::render {

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (length > r->size - r->pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

rt::Ref<display::BitmapData> PngCodec::read(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the IHDR chunk: length 13, type, width, height.
    if (!data || size < 33 || std::memcmp(data, signature, 8) != 0) return nullptr;
    if (bigEndian(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return nullptr;
    std::uint32_t w = bigEndian(data + 16), h = bigEndian(data + 20);
    if (w == 0 || h == 0 || w > std::uint32_t(display::BitmapData::MAX_SIDE) ||
        h > std::uint32_t(display::BitmapData::MAX_SIDE) ||
        std::int64_t(w) * std::int64_t(h) > display::BitmapData::MAX_PIXELS)
        return nullptr;

    Reader reader{data, size, 0};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(readChunk, &reader);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    int dw = cairo_image_surface_get_width(decoded), dh = cairo_image_surface_get_height(decoded);
    if (dw != int(w) || dh != int(h)) {
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    auto bitmap = rt::make<display::BitmapData>(dw, dh, true, 0);
    // Whatever format cairo decoded to, paint it into our ARGB32 pixels.
    cairo_t* cr = cairo_create(bitmap->surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    cairo_surface_flush(bitmap->surface());
    return bitmap;
}

rt::Ref<display::BitmapData> PngCodec::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length <= 0 || std::uint64_t(length) > MAX_FILE_BYTES) return nullptr;
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return nullptr;
    return read(bytes.data(), bytes.size());
}

bool PngCodec::writeFile(const display::BitmapData& bitmap, const std::string& path) {
    if (!bitmap.surface()) return false;
    cairo_surface_flush(bitmap.surface());
    return cairo_surface_write_to_png(bitmap.surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace nme::render
