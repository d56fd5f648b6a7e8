#include "nme/codec/PngCodec.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/io/InputFile.h"

namespace nme::codec {

namespace {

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
            const bool vowel = letters && std::strchr("aeiou", type[0] | 0x20) != nullptr;
            const std::string chunk =
                letters ? (vowel ? "an " : "a ") + std::string(type, type + 4) + " chunk" : "a chunk";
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

// One decode's input and, when it fails, the decoder's own reason.
struct Decoding {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    char reason[160];
};

// The decoder reports an error by calling this, which must not return: it leaves through the
// jump set in decodeRows.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(d->reason, sizeof d->reason, "%s", message && *message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are about chunks the decoder skips; the image is still whole.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, std::size_t length) {
    auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
    if (length > d->size - d->pos) png_error(png, "the data ends before the image does");
    std::memcpy(out, d->data + d->pos, length);
    d->pos += length;
}

// Decodes the image, w x h as its header says, into `pixels` as 8-bit RGBA bytes, each row at
// `stride` pixels from the last. False with d.reason set when the data is corrupt. An error
// leaves by longjmp, so this frame holds nothing that needs destroying.
bool decodeRows(Decoding& d, std::uint32_t* pixels, int stride, int w, int h) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
    if (!png) {
        std::snprintf(d.reason, sizeof d.reason, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(d.reason, sizeof d.reason, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &d, readBytes);
    png_read_info(png, info);
    if (int(png_get_image_width(png, info)) != w || int(png_get_image_height(png, info)) != h)
        png_error(png, "the size differs from the header's");
    // Every colour type and depth to 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "an unsupported pixel format");
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(pixels + std::size_t(y) * std::size_t(stride)), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::uint32_t times(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t t = c * a + 0x80;
    return ((t >> 8) + t) >> 8;
}

// RGBA bytes to premultiplied native-endian ARGB words, in place.
void premultiply(std::uint32_t* pixels, int stride, int w, int h) {
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = pixels + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < w; ++x) {
            std::uint8_t rgba[4];
            std::memcpy(rgba, row + x, 4);
            const std::uint32_t a = rgba[3];
            if (a == 0) {
                row[x] = 0;
            } else if (a == 255) {
                row[x] = 0xFF000000u | std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
            } else {
                row[x] = a << 24 | times(rgba[0], a) << 16 | times(rgba[1], a) << 8 | times(rgba[2], a);
            }
        }
    }
}

}  // namespace

rt::Ref<display::BitmapData> PngCodec::read(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (!data) size = 0;
    if (!checkHeader(data, size, error) || !checkChunks(data, size, error)) return nullptr;
    const int w = int(bigEndian(data + 16)), h = int(bigEndian(data + 20));

    // Decoded straight into the bitmap's pixels: no second image of its size ever exists.
    auto bitmap = rt::make<display::BitmapData>(w, h, true, 0);
    Decoding d{data, size, 0, {}};
    if (!decodeRows(d, bitmap->pixels(), bitmap->stride(), w, h)) {
        error = std::string("corrupt PNG data (") + d.reason + ")";
        return nullptr;
    }
    premultiply(bitmap->pixels(), bitmap->stride(), w, h);
    bitmap->markDirty();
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

}  // namespace nme::codec
