/*
 * Implements the point's length, normalization, distance and text form, and reflects its
 * coordinates, a read-only length property and the normalize, setTo and clone methods.
 */
#include "nme/geom/Point.h"

#include <cmath>

namespace nme::geom {

BRIM_REFLECT(Point, "nme.geom.Point") {
    r.field("x", &Point::x)
        .field("y", &Point::y)
        .property("length", &Point::get_length)
        .method("normalize", &Point::normalize)
        .method("setTo", &Point::setTo)
        .method("clone", &Point::clone)
        .constructor<double, double>({0.0, 0.0});
}

double Point::get_length() const { return std::sqrt(x * x + y * y); }

void Point::normalize(double thickness) {
    double len = get_length();
    // Returning here avoids a division by zero. Example: (3,4) normalized to 10 has length 5 and
    // becomes (6,8).
    if (len == 0) return;
    x = x / len * thickness;
    y = y / len * thickness;
}

double Point::distance(const rt::Ref<Point>& a, const rt::Ref<Point>& b) {
    // std::hypot avoids overflow when squaring large differences; both points are dereferenced and
    // must not be null.
    return std::hypot(a->x - b->x, a->y - b->y);
}

std::string Point::toString() const { return "(x=" + rt::Dynamic(x).toString() + ", y=" + rt::Dynamic(y).toString() + ")"; }

}  // namespace nme::geom
