/*
 * Registers Vector for access by name: its dot method and a constructor whose two coordinates
 * default to 0.
 */
#include "com/brimlet/math/Vector.h"

namespace com::brimlet::math {

BRIM_REFLECT(Vector, "com.brimlet.math.Vector") {
    r.method("dot", &Vector::dot).constructor<double, double>({0.0, 0.0});
}

}  // namespace com::brimlet::math
