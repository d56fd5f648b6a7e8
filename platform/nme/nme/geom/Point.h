/*
 * Declares a 2D point with public coordinates. add, subtract and clone return new points and leave
 * their operands as they were, while normalize and setTo change this point.
 */
#pragma once

#include "rt/Reflect.h"

namespace nme::geom {

class Point : public rt::Object {
    BRIM_CLASS(Point, rt::Object)
public:
    Point(double x_ = 0, double y_ = 0) : x(x_), y(y_) {}

    double x;
    double y;

    double get_length() const;
    // Scales to the given length; a zero vector stays zero.
    void normalize(double thickness);
    void setTo(double nx, double ny) {
        x = nx;
        y = ny;
    }
    rt::Ref<Point> clone() const { return rt::make<Point>(x, y); }
    rt::Ref<Point> add(const rt::Ref<Point>& o) const { return rt::make<Point>(x + o->x, y + o->y); }
    rt::Ref<Point> subtract(const rt::Ref<Point>& o) const { return rt::make<Point>(x - o->x, y - o->y); }
    // A null argument compares unequal instead of being dereferenced; add, subtract and distance
    // have no such check.
    bool equals(const rt::Ref<Point>& o) const { return o && o->x == x && o->y == y; }
    static double distance(const rt::Ref<Point>& a, const rt::Ref<Point>& b);
    std::string toString() const override;
};

}  // namespace nme::geom
