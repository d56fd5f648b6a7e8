/*
 * Owns a cairo ARGB32 image surface and its drawing context, creating both in the constructor and
 * destroying the context before the surface in the destructor. pixel reads back one pixel and
 * undoes cairo's premultiplied storage, and png encodes the whole image into memory. Both flush
 * the surface first so that pending drawing reaches the pixel data.
 */
#include "Surface.h"

#include "AssetError.h"

#include <string>

namespace assetgen {

Surface::Surface(int width, int height) : _width(width), _height(height) {
    if (width <= 0 || height <= 0)
        throw AssetError("invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // The surface is destroyed here because the destructor does not run when the constructor
    // throws.
    if (cairo_surface_status(_surface) != CAIRO_STATUS_SUCCESS) {
        const std::string why = cairo_status_to_string(cairo_surface_status(_surface));
        cairo_surface_destroy(_surface);
        throw AssetError("cannot create image: " + why);
    }
    _cr = cairo_create(_surface);
}

Surface::~Surface() {
    cairo_destroy(_cr);
    cairo_surface_destroy(_surface);
}

std::uint32_t Surface::pixel(int x, int y) const {
    // Coordinates outside the image give 0, the same as a fully transparent pixel.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    cairo_surface_flush(_surface);
    // Rows are stride bytes apart, which may be more than width * 4. ARGB32 pixels are native
    // 32-bit words with alpha in the top byte, so the shifts below read them directly.
    const unsigned char* row = cairo_image_surface_get_data(_surface) + y * cairo_image_surface_get_stride(_surface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    const std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    // Divides by alpha with rounding. For example, a = 128 and stored red 64 give (64 * 255 + 64)
    // / 128 = 128.
    const auto un = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

std::vector<std::uint8_t> Surface::png() const {
    std::vector<std::uint8_t> bytes;
    const auto sink = [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        // Each chunk the encoder emits is appended to the byte vector passed as the closure.
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_flush(_surface);
    const cairo_status_t status = cairo_surface_write_to_png_stream(_surface, sink, &bytes);
    if (status != CAIRO_STATUS_SUCCESS)
        throw AssetError(std::string("cannot encode PNG: ") + cairo_status_to_string(status));
    return bytes;
}

}  // namespace assetgen
