/*
 * Declares a per-channel color transform made of four multipliers and four offsets. All arguments
 * default to the identity, isIdentity tests for it exactly, and concat composes two transforms in
 * order.
 */
#pragma once

#include "rt/Reflect.h"

namespace nme::geom {

// Per channel: value × multiplier + offset, clamped to 0..255.
class ColorTransform : public rt::Object {
    BRIM_CLASS(ColorTransform, rt::Object)
public:
    ColorTransform(double redMultiplier_ = 1, double greenMultiplier_ = 1, double blueMultiplier_ = 1,
                   double alphaMultiplier_ = 1, double redOffset_ = 0, double greenOffset_ = 0, double blueOffset_ = 0,
                   double alphaOffset_ = 0)
        : redMultiplier(redMultiplier_), greenMultiplier(greenMultiplier_), blueMultiplier(blueMultiplier_),
          alphaMultiplier(alphaMultiplier_), redOffset(redOffset_), greenOffset(greenOffset_), blueOffset(blueOffset_),
          alphaOffset(alphaOffset_) {}

    double redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier;
    double redOffset, greenOffset, blueOffset, alphaOffset;

    // Uses exact floating-point equality, so a multiplier that is only nearly 1 after arithmetic
    // makes this false.
    bool isIdentity() const {
        return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 &&
               redOffset == 0 && greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
    }
    // This transform followed by `o`.
    void concat(const ColorTransform& o);
};

}  // namespace nme::geom
