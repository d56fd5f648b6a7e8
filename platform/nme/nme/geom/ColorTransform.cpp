/*
 * Registers the eight channel fields and a constructor whose defaults leave colors unchanged, and
 * implements concat, which folds a second transform into this one.
 */
#include "nme/geom/ColorTransform.h"

namespace nme::geom {

BRIM_REFLECT(ColorTransform, "nme.geom.ColorTransform") {
    // Reflected construction defaults to multipliers of 1 and offsets of 0, matching the identity
    // that the C++ constructor defaults to.
    r.field("redMultiplier", &ColorTransform::redMultiplier)
        .field("greenMultiplier", &ColorTransform::greenMultiplier)
        .field("blueMultiplier", &ColorTransform::blueMultiplier)
        .field("alphaMultiplier", &ColorTransform::alphaMultiplier)
        .field("redOffset", &ColorTransform::redOffset)
        .field("greenOffset", &ColorTransform::greenOffset)
        .field("blueOffset", &ColorTransform::blueOffset)
        .field("alphaOffset", &ColorTransform::alphaOffset)
        .constructor<double, double, double, double, double, double, double, double>(
            {1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0});
}

// Applying this and then o gives (v*m1+o1)*m2+o2 = v*(m1*m2) + (o1*m2+o2). Offsets are updated
// before multipliers so that concat with itself still reads the old multipliers. Example: red
// multiplier 0.5 and offset 10, followed by o with multiplier 2 and offset 5, give offset 25 and
// multiplier 1.
void ColorTransform::concat(const ColorTransform& o) {
    redOffset = redOffset * o.redMultiplier + o.redOffset;
    greenOffset = greenOffset * o.greenMultiplier + o.greenOffset;
    blueOffset = blueOffset * o.blueMultiplier + o.blueOffset;
    alphaOffset = alphaOffset * o.alphaMultiplier + o.alphaOffset;
    redMultiplier *= o.redMultiplier;
    greenMultiplier *= o.greenMultiplier;
    blueMultiplier *= o.blueMultiplier;
    alphaMultiplier *= o.alphaMultiplier;
}

}  // namespace nme::geom
