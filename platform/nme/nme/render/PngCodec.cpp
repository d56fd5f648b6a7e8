#include "nme/render/PngCodec.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/io/InputFile.h"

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

// The signature, then the IHDR chunk: length 13, type, width, height and the rest of its body.
constexpr std::size_t kHeaderBytes = 33;

bool checkHeader(const std::uint8_t* data, std::size_t size, std::string& error) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < kHeaderBytes || std::memcmp(data, signature, 8) != 0 || bigEndian(data + 8) != 13 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        error = "not a PNG file";
        return false;
    }
    const std::uint32_t w = bigEndian(data + 16), h = bigEndian(data + 20);
    if (w == 0 || h == 0) {
        error = "corrupt PNG header (an empty image)";
        return false;
    }
    if (w > std::uint32_t(display::BitmapData::MAX_SIDE) || h > std::uint32_t(display::BitmapData::MAX_SIDE) ||
        std::int64_t(w) * std::int64_t(h) > display::BitmapData::MAX_PIXELS) {
        error = "too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than a bitmap holds";
        return false;
    }
    return true;
}

// Lengths above this are not PNG.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

// The decoder allocates what a chunk announces before it reads the chunk, so a few bytes that
// announce a gigabyte would cost a gigabyte: every chunk up to IEND, its checksum included, has
// to fit in what the file still holds. What follows IEND is never read.
bool checkChunks(const std::uint8_t* data, std::size_t size, std::string& error) {
    std::size_t at = 8;
    while (size - at >= 8) {
        const std::uint32_t length = bigEndian(data + at);
        const std::uint8_t* type = data + at + 4;
        const std::size_t left = size - at - 8;
        if (length > kMaxChunkLength || std::uint64_t(length) + 4 > left) {
            // Chunk types are four ASCII letters; anything else is not worth printing.
            const bool letters =
                std::all_of(type, type + 4, [](std::uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
            const std::string chunk = letters ? "a " + std::string(type, type + 4) + " chunk" : "a chunk";
            error = "corrupt PNG data (" + chunk + " announces " + std::to_string(length) + " bytes, " +
                    (length > kMaxChunkLength ? std::string("more than a PNG chunk may hold)")
                                              : "where the file holds " + std::to_string(left) + ")");
            return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += 12 + std::size_t(length);
    }
    return true;  // a file cut between chunks: the decoder finds it short
}

}  // namespace

rt::Ref<display::BitmapData> PngCodec::read(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (!data) size = 0;
    if (!checkHeader(data, size, error) || !checkChunks(data, size, error)) return nullptr;
    const int w = int(bigEndian(data + 16)), h = int(bigEndian(data + 20));

    Reader reader{data, size, 0};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(readChunk, &reader);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        error = std::string("corrupt PNG data (") + cairo_status_to_string(cairo_surface_status(decoded)) + ")";
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    int dw = cairo_image_surface_get_width(decoded), dh = cairo_image_surface_get_height(decoded);
    if (dw != w || dh != h) {
        error = "corrupt PNG data (the size differs from the header's)";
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

rt::Ref<display::BitmapData> PngCodec::readFile(const std::string& path, std::string& error) {
    io::InputFile file;
    if (!file.open(path, error, MAX_FILE_BYTES)) return nullptr;
    // The header first: a bitmap over the caps is refused before the rest is read.
    std::uint8_t header[kHeaderBytes];
    std::size_t got = 0;
    if (!file.read(0, header, sizeof header, got, error)) return nullptr;
    if (!checkHeader(header, got, error)) return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!file.readAll(bytes, error)) return nullptr;
    return read(bytes.data(), bytes.size(), error);
}

bool PngCodec::writeFile(const display::BitmapData& bitmap, const std::string& path) {
    if (!bitmap.surface()) return false;
    cairo_surface_flush(bitmap.surface());
    return cairo_surface_write_to_png(bitmap.surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace nme::render
