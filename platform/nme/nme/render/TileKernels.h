#pragma once
// The tile renderer's inner loops, built once per instruction set and picked at start-up. Only
// the renderer and BitmapData's pixel copies use this header.

#include <cstddef>
#include <cstdint>

#include "nme/display/Tilesheet.h"

namespace nme::render {

// Colour multipliers 0..256 for blue, green, red and alpha: the order of a pixel's bytes.
struct Mult {
    std::uint16_t c[4] = {256, 256, 256, 256};
    bool plain() const { return c[0] == 256 && c[1] == 256 && c[2] == 256 && c[3] == 256; }
};

// How a scaled or rotated quad samples its tile: tile coordinates of target pixel centre (x, y)
// are (u + x ua + y uc, v + x va + y vc), counted from the tile's top-left pixel in the image;
// `rua`, `rva` are 1 / ua and 1 / va (0 for 0), and `du`, `dv` the steps along a row in 16.16
// fixed point.
struct Sampling {
    double u, ua, uc, v, va, vc, rua, rva;
    std::int32_t du, dv;
    int w, h;  // the tile's part inside the image
};

// One quad, placed on the target and clipped to it, ready for the band loops.
struct PlacedTile {
    enum Kind : std::uint8_t {
        Copy,      // unscaled and unrotated
        Solid,     // the same, of a tile whose pixels are all opaque, drawn with alpha 1: written
        Nearest,   // scaled or rotated
        Bilinear,  // the same, smoothed
    };
    Kind kind;
    bool tinted;  // colour multipliers other than 1
    // Alpha is 1 and the tile has opaque pixels, which then overwrite: for Copy, those of its
    // opaque rows; for Nearest and Bilinear, every sample (all of the tile's pixels are opaque).
    bool write;
    bool clipped;  // Copy: the target's box cuts into the tile's columns
    int x0, y0, x1, y1;  // the target box it may touch
    Mult mult;
    const std::uint32_t* origin;  // the tile's top-left pixel in the image
    int dx, dy;                   // Copy, Solid: the target pixel of `origin`
    union {
        const display::Tilesheet::RowSpan* rows;  // Copy: which columns of each row are visible
        const Sampling* sampling;                 // Nearest, Bilinear
    };
};

// Where a band draws: the target's pixels, held from row `top` on, and the rows [y0, y1) of its
// clip box (none above `top`).
struct Band {
    std::uint32_t* pixels;
    int stride;  // in pixels
    int y0, y1;
    int top = 0;

    std::uint32_t* row(int y) const { return pixels + std::ptrdiff_t(y - top) * stride; }
};

// Tiles to draw, in order.
struct TileRun {
    const PlacedTile* tiles;
    std::size_t count;
};

struct TileKernels {
    // Draws the runs in order, within the band's rows.
    void (*drawBand)(const Band& band, int imageStride, const TileRun* runs, std::size_t runCount);
    // `n` premultiplied pixels of `src` scaled by `mult`, then over `dst` (not overlapping `src`).
    void (*blendSpan)(std::uint32_t* dst, const std::uint32_t* src, int n, const Mult& mult);
    const char* name;

    // The fastest set this processor runs.
    static const TileKernels& best();
    // Every set this processor runs, slowest first (for tests and benchmarks).
    static const TileKernels* const* available(std::size_t& count);
};

}  // namespace nme::render
