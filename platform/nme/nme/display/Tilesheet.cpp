#include "nme/display/Tilesheet.h"

#include <algorithm>
#include <cmath>

namespace nme::display {

BRIM_REFLECT(Tilesheet, "nme.display.Tilesheet") {
    r.method("addTileRect", &Tilesheet::addTileRect).constructor<rt::Ref<BitmapData>>();
}

Tilesheet::Tilesheet(rt::Ref<BitmapData> image) : _image(std::move(image)) {}

int Tilesheet::addTileRect(const rt::Ref<geom::Rectangle>& rect, const rt::Ref<geom::Point>& centre) {
    Tile t{};
    if (rect) {
        t.x = rect->x;
        t.y = rect->y;
        t.width = rect->width;
        t.height = rect->height;
    }
    // The part of the rectangle inside the image; a tile partly outside draws what lies inside.
    int iw = _image ? _image->get_width() : 0, ih = _image ? _image->get_height() : 0;
    auto clampTo = [](double v, int hi) {
        if (!(v > 0)) return 0;
        if (v >= hi) return hi;
        return int(std::floor(v + 0.5));
    };
    if (std::isfinite(t.x) && std::isfinite(t.y) && t.width > 0 && t.height > 0) {
        int x0 = clampTo(t.x, iw), y0 = clampTo(t.y, ih);
        int x1 = clampTo(t.x + t.width, iw), y1 = clampTo(t.y + t.height, ih);
        if (x1 > x0 && y1 > y0) {
            t.sx = x0;
            t.sy = y0;
            t.sw = x1 - x0;
            t.sh = y1 - y0;
        }
    }
    if (centre && std::isfinite(centre->x) && std::isfinite(centre->y)) {
        t.cx = centre->x;
        t.cy = centre->y;
    }
    _tiles.push_back(t);
    return int(_tiles.size()) - 1;
}

}  // namespace nme::display
