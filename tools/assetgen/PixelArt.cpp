/*
 * Paints palette-keyed character maps and a small block font onto a Surface through its cairo
 * context. paintPixels turns each map character found in the palette into a filled scale x scale
 * square. paintPixelText looks up each letter's seven rows in a fixed glyph table, passes them to
 * paintPixels with the single key 'X' in the requested colour, and advances six map columns per
 * letter. pixelTextWidth returns the width that text covers. A letter missing from the table, or a
 * map with rows of unequal width, throws AssetError.
 */
#include "PixelArt.h"

#include "AssetError.h"

#include <array>
#include <string>

namespace assetgen {

void setSource(cairo_t* cr, std::uint32_t argb) {
    // Each channel is taken from the 0xAARRGGBB word and scaled to 0..1; for example, 0x80FF0000
    // gives red 1.0 at alpha of about 0.502.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

void paintPixels(Surface& target, int x, int y, std::initializer_list<std::string_view> rows,
                 std::initializer_list<PaletteEntry> palette, int scale) {
    cairo_t* cr = target.cr();
    cairo_save(cr);
    // SOURCE replaces the pixels under each square with the palette colour, alpha included, rather
    // than blending over them. The save and restore keep this operator from leaking into later
    // drawing on the same context.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    int row = 0;
    for (std::string_view line : rows) {
        // Every row is compared with the first row. Rows before a mismatched one have already been
        // painted when the throw happens.
        if (line.size() != rows.begin()->size())
            throw AssetError("pixel map row " + std::to_string(row) + " has a different width");
        for (std::size_t col = 0; col < line.size(); ++col) {
            // If the palette lists a key twice, each matching entry fills the square, and under
            // SOURCE the last one wins.
            for (const PaletteEntry& entry : palette) {
                if (entry.key != line[col]) continue;
                setSource(cr, entry.argb);
                cairo_rectangle(cr, x + static_cast<int>(col) * scale, y + row * scale, scale, scale);
                cairo_fill(cr);
            }
        }
        ++row;
    }
    cairo_restore(cr);
}

namespace {

struct Glyph {
    char letter;
    std::array<std::string_view, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'B', {"XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."}},
    {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
    {'I', {".XXX.", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
    {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
    {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
    {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
    {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph& glyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.letter == c) return g;
    throw AssetError(std::string("the pixel font has no letter '") + c + "'");
}

}  // namespace

int pixelTextWidth(std::string_view text, int scale) {
    if (text.empty()) return 0;
    // Each letter takes five columns plus a one-column gap, and the trailing gap is dropped. For
    // example, "BEL" at scale 2 gives 3 * 6 * 2 - 2 = 34.
    return static_cast<int>(text.size()) * 6 * scale - scale;
}

void paintPixelText(Surface& target, std::string_view text, int x, int y, int scale, std::uint32_t argb) {
    for (char c : text) {
        // An unknown letter throws after the earlier letters have already been drawn. A space maps
        // to all '.', so it paints nothing but still advances x.
        const Glyph& g = glyph(c);
        paintPixels(target, x, y, {g.rows[0], g.rows[1], g.rows[2], g.rows[3], g.rows[4], g.rows[5], g.rows[6]},
                    {{'X', argb}}, scale);
        x += 6 * scale;
    }
}

}  // namespace assetgen
