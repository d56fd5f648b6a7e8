/*
 * A tile of a sheet as an object. Drawing hands one quad to the parent AtlasData's prepareTile.
 * Clipping cuts a sub-rectangle out of this one and adds it to the same sheet as a new tile.
 */
#include "com/brimlet/graphics/atlas/AtlasRegion.h"

#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "rt/Numbers.h"

namespace com::brimlet::graphics::atlas {

using nme::geom::Rectangle;

BRIM_REFLECT(AtlasRegion, "com.brimlet.graphics.atlas.AtlasRegion") {
    r.field("parent", &AtlasRegion::parent)
        .field("center", &AtlasRegion::center)
        // Every user reads the rectangle's size: a region always has one.
        .field("rect", &AtlasRegion::rect, rt::checked([](AtlasRegion&, const rt::Ref<Rectangle>& value) {
                   if (!value) throw rt::Error("com.brimlet.graphics.atlas.AtlasRegion.rect cannot be null");
               }))
        .property("height", &AtlasRegion::get_height)
        .property("width", &AtlasRegion::get_width)
        .field("tileIndex", &AtlasRegion::tileIndex)
        .field("rotated", &AtlasRegion::rotated)
        .method("draw", &AtlasRegion::draw, {1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0})
        .method("clip", &AtlasRegion::clip, {rt::Dynamic()})
        .method("toString", &AtlasRegion::toString)
        .constructor<rt::Ref<AtlasData>, int, rt::Ref<Rectangle>>();
}

AtlasRegion::AtlasRegion(const rt::Ref<AtlasData>& sheet, int tile, const rt::Ref<Rectangle>& area)
    : parent(sheet), rect(area ? area->clone() : rt::make<Rectangle>()), tileIndex(tile), rotated(false) {}

double AtlasRegion::get_height() const { return rect->height; }
double AtlasRegion::get_width() const { return rect->width; }

void AtlasRegion::draw(double x, double y, int layer, double scaleX, double scaleY, double angle, double red,
                       double green, double blue, double alpha) {
    if (!parent) return;
    // Example: a rotated region drawn at angle 30 reaches the sheet with −60.
    if (rotated) angle -= 90;
    parent->prepareTile(tileIndex, TileDraw{x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha});
}

rt::Ref<AtlasRegion> AtlasRegion::clip(const rt::Ref<Rectangle>& area, const rt::Ref<nme::geom::Point>& pivot) {
    rt::Ref<Rectangle> r = area ? area : rt::make<Rectangle>();
    // Example: rect 64, 32, 40 × 20 with area 30, 5, 20 × 20 gives width 10 and height 15, then x
    // 94 and y 37. An area that starts past the edge ends with size 0.
    if (r->x + r->width > rect->width) r->width = rect->width - r->x;
    if (r->y + r->height > rect->height) r->height = rect->height - r->y;
    if (r->width < 0) r->width = 0;
    if (r->height < 0) r->height = 0;
    r->x += rect->x;
    r->y += rect->y;
    // A size-only region has no sheet to cut from; its clip only carries the size too.
    if (!parent) return rt::make<AtlasRegion>(nullptr, 0, r);
    return parent->createRegion(r, pivot);
}

std::string AtlasRegion::toString() const {
    // Width, height and tile number, in the form "[AtlasRegion w, h tile]".
    return "[AtlasRegion " + rt::floatToString(get_width()) + ", " + rt::floatToString(get_height()) + " " +
           rt::intToString(tileIndex) + "]";
}

}  // namespace com::brimlet::graphics::atlas
