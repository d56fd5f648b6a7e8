#pragma once

#include <cstdint>
#include <vector>

#include "nme/display/BitmapData.h"

namespace nme::display {

// An image cut into tile rectangles, numbered 0, 1, 2, ... in order of addition.
class Tilesheet : public rt::Object {
    BRIM_CLASS(Tilesheet, rt::Object)
public:
    // Per-quad layout flags of Graphics::drawTiles: after x, y, tile come
    // [scale] [rotation] [a, b, c, d] [red, green, blue] [alpha], as flagged.
    static constexpr int TILE_SCALE = 0x01;
    static constexpr int TILE_ROTATION = 0x02;
    static constexpr int TILE_RGB = 0x04;
    static constexpr int TILE_ALPHA = 0x08;
    static constexpr int TILE_TRANS_2x2 = 0x10;

    struct Tile {
        // The rectangle as given, then its part inside the image (empty when none is).
        double x, y, width, height;
        int sx, sy, sw, sh;
        // Registration point within the tile, (0, 0) unless a centre was given.
        double cx, cy;
        // The rectangle's corner rounded to the nearest pixel: tile pixel (0, 0) is image pixel
        // (ox, oy).
        double ox, oy;
    };

    // Which pixels of one row of a tile's part inside the image can change a target: columns
    // [begin, end) hold every pixel that is not fully transparent; `opaque` when all of those
    // are fully opaque.
    struct RowSpan {
        std::uint16_t begin = 0, end = 0;
        bool opaque = false;
    };
    struct Coverage {
        const RowSpan* rows = nullptr;  // one per row, null for a tile with nothing inside the image
        bool opaque = false;            // every pixel of the tile is fully opaque
        bool anyOpaqueRow = false;      // some row's inked pixels are all fully opaque
    };

    explicit Tilesheet(rt::Ref<BitmapData> image = nullptr);

    // Copies the rectangle's values; returns the new tile's number.
    int addTileRect(const rt::Ref<geom::Rectangle>& rect, const rt::Ref<geom::Point>& centre = nullptr);
    int get_tileCount() const { return int(_tiles.size()); }

    const rt::Ref<BitmapData>& image() const { return _image; }
    const Tile* tile(int id) const { return id >= 0 && id < int(_tiles.size()) ? &_tiles[std::size_t(id)] : nullptr; }
    // For the tile renderer: one per tile, in tile order. Worked out on first use and again after
    // the image changes or tiles are added, so the renderer's threads only read it.
    const Coverage* coverage() const;
    // Different for every sheet the process makes, so the renderer can tell a sheet it placed
    // tiles of from another made later at the same address.
    std::uint64_t serial() const { return _serial; }

private:
    rt::Ref<BitmapData> _image;
    std::uint64_t _serial;
    std::vector<Tile> _tiles;
    mutable std::vector<RowSpan> _rowSpans;  // every tile's rows, one tile after another
    mutable std::vector<Coverage> _coverage;
    mutable std::uint64_t _coverageVersion = 0;  // the image's version it was worked out for
};

}  // namespace nme::display
