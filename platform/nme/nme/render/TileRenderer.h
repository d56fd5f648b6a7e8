#pragma once

#include <cstddef>
#include <cstdint>

#include "nme/display/DisplayObject.h"
#include "nme/display/Graphics.h"

namespace nme::render {

// Premultiplied ARGB32 pixels and the box (x0, y0)-(x1, y1) drawing may touch.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Per-channel colour multipliers applied to a whole batch, on top of each quad's own.
struct Tint {
    double red = 1, green = 1, blue = 1, alpha = 1;
};

// Draws tile quads straight into pixels: tight span loops (SSE2 where available) instead of
// one cairo or pixman call per quad, whose fixed cost dominates tiles of a few hundred pixels.
// Quads are blended source-over in order. A quad's (u, v) tile pixel lands at
// (x, y) + [a c; b d] (u − centre); the batch transform `m` then maps to the target. Colour
// multipliers scale the tile's colour and alpha, clamped to 0..1. Smoothing samples bilinearly.
class TileRenderer {
public:
    static void draw(const PixelTarget& target, const display::Tilesheet& sheet, const display::Graphics::Quad* quads,
                     std::size_t count, const display::Affine& m, const Tint& tint, bool smooth);

    // Blends `n` premultiplied pixels of `src` over `dst`, each scaled by the 0..256
    // multipliers (blue, green, red, alpha).
    static void blendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t mult[4]);
};

}  // namespace nme::render
