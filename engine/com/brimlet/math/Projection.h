#pragma once
// An interval on an axis: what a shape covers along it.

#include <string>

#include "rt/Reflect.h"

namespace com::brimlet::math {

class Projection : public rt::Object {
    BRIM_CLASS(Projection, rt::Object)
public:
    double min = 0;
    double max = 0;

    // How far the two intervals reach over each other, measured from the one that ends later.
    virtual double getOverlap(const rt::Ref<Projection>& other) const;
    // True when the intervals are disjoint: the shapes are separated along this axis.
    virtual bool overlaps(const rt::Ref<Projection>& other) const;
    std::string toString() const override;
};

}  // namespace com::brimlet::math
