#pragma once

#include "Surface.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace assetgen {

struct PaletteEntry {
    char key;
    std::uint32_t argb;  // unpremultiplied 0xAARRGGBB
};

// Paints a character map: one string per row, each character a palette key; keys missing from the
// palette (such as '.') stay untouched. Each map pixel becomes a scale x scale block.
void paintPixels(Surface& target, int x, int y, std::initializer_list<std::string_view> rows,
                 std::initializer_list<PaletteEntry> palette, int scale = 1);

void setSource(cairo_t* cr, std::uint32_t argb);

// A 5 x 7 block font with the capitals the logos need, one blank column between letters.
int pixelTextWidth(std::string_view text, int scale);
constexpr int pixelTextHeight(int scale) { return 7 * scale; }
void paintPixelText(Surface& target, std::string_view text, int x, int y, int scale, std::uint32_t argb);

}  // namespace assetgen
