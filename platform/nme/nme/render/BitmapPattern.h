#pragma once

#include <cairo.h>

#include "nme/display/BitmapData.h"
#include "nme/display/DisplayObject.h"
#include "nme/render/ColorXf.h"

namespace nme::render {

// A bitmap as a cairo source, for a bitmap drawn and for a bitmap fill alike: placed by
// `place` (bitmap pixels to the user space it is painted in), through a colour transform
// (applied to a copy, as cairo has none: an alpha-only one becomes the alpha to paint with),
// sampled nearest or bilinear, extended as asked. A bitmap drawn into itself reads a snapshot.
class BitmapPattern {
public:
    BitmapPattern(const display::BitmapData& source, const display::BitmapData& target, const display::Affine& place,
                  const ColorXf& ct, bool smooth, cairo_extend_t extend);
    ~BitmapPattern();
    BitmapPattern(const BitmapPattern&) = delete;
    BitmapPattern& operator=(const BitmapPattern&) = delete;

    // Null when nothing would show: no pixels, no alpha left, or a placement that cannot be
    // inverted.
    cairo_pattern_t* pattern() const { return _pattern; }
    // What to paint the pattern with (1: plainly).
    double alpha() const { return _alpha; }

private:
    rt::Ref<display::BitmapData> _copy;
    cairo_pattern_t* _pattern = nullptr;
    double _alpha = 1;
};

}  // namespace nme::render
