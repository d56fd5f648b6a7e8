/*
 * Registers Projection (its min and max fields and its methods) for access by name, and defines
 * the interval tests that a separating-axis check runs on two shapes' projections onto one axis.
 */
#include "com/brimlet/math/Projection.h"

#include "rt/Numbers.h"

namespace com::brimlet::math {

BRIM_REFLECT(Projection, "com.brimlet.math.Projection") {
    r.field("min", &Projection::min)
        .field("max", &Projection::max)
        .method("getOverlap", &Projection::getOverlap)
        .method("overlaps", &Projection::overlaps)
        .method("toString", &Projection::toString)
        .constructor<>();
}

double Projection::getOverlap(const rt::Ref<Projection>& other) const {
    // A null other has no overlap.
    if (!other) return 0;
    // Example: this [0, 10] and other [5, 8]; other ends first, so the result is 10 - 5 = 5.
    return other->max < max ? max - other->min : other->max - min;
}

// A null other gives false.
bool Projection::overlaps(const rt::Ref<Projection>& other) const { return other && (other->max < min || other->min > max); }

std::string Projection::toString() const { return "[ " + rt::floatToString(min) + ", " + rt::floatToString(max) + " ]"; }

}  // namespace com::brimlet::math
