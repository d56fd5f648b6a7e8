/*
 * Cuts one image into tile rectangles and works out, for each tile, which pixels of each row can
 * change a target. addTileRect clamps each rectangle to the image and appends it. coverage()
 * rebuilds its data lazily, when the tile count or the image's version differs from what it was
 * built for, and keeps every tile's row spans in one shared buffer. An atomic counter gives each
 * sheet its serial.
 */
#include "nme/display/Tilesheet.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "nme/render/Pixels.h"

namespace nme::display {

BRIM_REFLECT(Tilesheet, "nme.display.Tilesheet") {
    r.method("addTileRect", &Tilesheet::addTileRect).constructor<rt::Ref<BitmapData>>();
}

namespace {
// Pre-incremented, so the first sheet's serial is 1; atomic, so sheets made on different threads
// still get different numbers.
std::atomic<std::uint64_t> lastSerial{0};
}

Tilesheet::Tilesheet(rt::Ref<BitmapData> image) : _image(std::move(image)), _serial(++lastSerial) {}

int Tilesheet::addTileRect(const rt::Ref<geom::Rectangle>& rect, const rt::Ref<geom::Point>& centre) {
    // Value-initialised, so a null rect leaves a tile with every field at zero, and coverage()
    // skips a tile whose sw is 0.
    Tile t{};
    if (rect) {
        t.x = rect->x;
        t.y = rect->y;
        t.width = rect->width;
        t.height = rect->height;
    }
    // The part of the rectangle inside the image; a tile partly outside draws what lies inside.
    int iw = _image ? _image->get_width() : 0, ih = _image ? _image->get_height() : 0;
    auto clampTo = [](double v, int hi) { return render::roundClamp(v, 0, hi); };
    if (std::isfinite(t.x) && std::isfinite(t.y) && t.width > 0 && t.height > 0) {
        int x0 = clampTo(t.x, iw), y0 = clampTo(t.y, ih);
        int x1 = clampTo(t.x + t.width, iw), y1 = clampTo(t.y + t.height, ih);
        // When nothing of the rectangle lies inside the image after clamping, sx, sy, sw and sh
        // stay 0 from the value-initialisation.
        if (x1 > x0 && y1 > y0) {
            t.sx = x0;
            t.sy = y0;
            t.sw = x1 - x0;
            t.sh = y1 - y0;
        }
    }
    // Rounds half up whether or not the rectangle lies inside the image, e.g. 3.5 gives 4 and -2.5
    // gives -2.
    t.ox = std::floor(t.x + 0.5);
    t.oy = std::floor(t.y + 0.5);
    if (centre && std::isfinite(centre->x) && std::isfinite(centre->y)) {
        t.cx = centre->x;
        t.cy = centre->y;
    }
    _tiles.push_back(t);
    return int(_tiles.size()) - 1;
}

const Tilesheet::Coverage* Tilesheet::coverage() const {
    const BitmapData* image = _image.get();
    const std::uint64_t version = image ? image->version() : 0;
    // The cache holds while no tile was added and the image's version is unchanged; with no image
    // the version counts as 0.
    if (_coverage.size() == _tiles.size() && _coverageVersion == version) return _coverage.data();
    std::size_t rows = 0;
    // Every span is allocated before any pointer into _rowSpans is taken, so each c.rows stays
    // valid until the next rebuild.
    for (const Tile& t : _tiles) rows += std::size_t(std::max(t.sh, 0));
    _rowSpans.assign(rows, RowSpan{});
    _coverage.assign(_tiles.size(), Coverage{});
    RowSpan* next = _rowSpans.data();
    for (std::size_t i = 0; i < _tiles.size(); ++i) {
        const Tile& t = _tiles[i];
        if (!image || !image->pixels() || t.sw <= 0 || t.sh <= 0) continue;
        Coverage& c = _coverage[i];
        c.rows = next;
        c.opaque = true;
        for (int y = 0; y < t.sh; ++y, ++next) {
            const std::uint32_t* row = image->pixels() + std::size_t(t.sy + y) * image->stride() + t.sx;
            int begin = 0, end = t.sw;
            while (begin < end && (row[begin] >> 24) == 0) ++begin;
            while (end > begin && (row[end - 1] >> 24) == 0) --end;
            // Trims pixels whose alpha byte is 0 from both ends, then checks that the rest have
            // alpha 255; e.g. alphas 0, 255, 128, 0 give begin 1, end 3 and opaque false.
            bool opaque = true;
            for (int x = begin; x < end && opaque; ++x) opaque = (row[x] >> 24) == 255;
            *next = {std::uint16_t(begin), std::uint16_t(end), opaque};
            // A fully transparent row has begin equal to end, so it clears the tile's opaque flag
            // and never counts as an opaque row.
            c.opaque = c.opaque && opaque && begin == 0 && end == t.sw;
            c.anyOpaqueRow = c.anyOpaqueRow || (opaque && begin < end);
        }
    }
    _coverageVersion = version;
    return _coverage.data();
}

}  // namespace nme::display
