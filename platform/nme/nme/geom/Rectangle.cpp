/*
 * Implements the overlap tests and the text form of an axis-aligned rectangle, and reflects its
 * fields, its edge properties, contains and clone.
 */
#include "nme/geom/Rectangle.h"

#include <algorithm>

namespace nme::geom {

BRIM_REFLECT(Rectangle, "nme.geom.Rectangle") {
    r.field("x", &Rectangle::x)
        .field("y", &Rectangle::y)
        .field("width", &Rectangle::width)
        .field("height", &Rectangle::height)
        .property("left", &Rectangle::get_left)
        .property("top", &Rectangle::get_top)
        .property("right", &Rectangle::get_right)
        .property("bottom", &Rectangle::get_bottom)
        .method("contains", &Rectangle::contains)
        .method("clone", &Rectangle::clone)
        .constructor<double, double, double, double>({0.0, 0.0, 0.0, 0.0});
}

bool Rectangle::intersects(const rt::Ref<Rectangle>& o) const {
    // Two rectangles overlap when, on both axes, the larger left edge lies strictly before the
    // smaller right edge. Rectangles that only touch, such as (0,0,10,10) and (10,0,5,5), do not
    // intersect. A null argument gives false.
    return o && std::max(x, o->x) < std::min(x + width, o->x + o->width) &&
           std::max(y, o->y) < std::min(y + height, o->y + o->height);
}

rt::Ref<Rectangle> Rectangle::intersection(const rt::Ref<Rectangle>& o) const {
    // No overlap, including a null argument, yields a new empty rectangle at the origin rather
    // than null.
    if (!intersects(o)) return rt::make<Rectangle>();
    double l = std::max(x, o->x), t = std::max(y, o->y);
    // Example: (0,0,10,10) with (5,5,10,10) gives left 5, top 5, width 10-5=5 and height 5.
    return rt::make<Rectangle>(l, t, std::min(x + width, o->x + o->width) - l, std::min(y + height, o->y + o->height) - t);
}

std::string Rectangle::toString() const {
    return "(x=" + rt::Dynamic(x).toString() + ", y=" + rt::Dynamic(y).toString() + ", w=" + rt::Dynamic(width).toString() +
           ", h=" + rt::Dynamic(height).toString() + ")";
}

}  // namespace nme::geom
