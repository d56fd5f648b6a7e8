#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace assetgen {

// A transparent ARGB image with its cairo drawing context, encodable as PNG.
class Surface {
public:
    Surface(int width, int height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    cairo_t* cr() const { return _cr; }
    cairo_surface_t* surface() const { return _surface; }

    // Unpremultiplied 0xAARRGGBB.
    std::uint32_t pixel(int x, int y) const;
    std::vector<std::uint8_t> png() const;

private:
    int _width;
    int _height;
    cairo_surface_t* _surface = nullptr;
    cairo_t* _cr = nullptr;
};

}  // namespace assetgen
