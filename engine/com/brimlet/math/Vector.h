#pragma once
// A 2-D vector: a platform point with a dot product.

#include "nme/geom/Point.h"

namespace com::brimlet::math {

class Vector : public nme::geom::Point {
    BRIM_CLASS(Vector, nme::geom::Point)
public:
    Vector(double x_ = 0, double y_ = 0) : Point(x_, y_) {}

    virtual double dot(const rt::Ref<nme::geom::Point>& v) const { return x * v->x + y * v->y; }
};

}  // namespace com::brimlet::math
