#pragma once

#include "nme/display/BitmapData.h"
#include "nme/display/BlendMode.h"
#include "nme/render/PixelBox.h"

namespace nme::render {

// A source drawn alone into a transparent layer of the target's size, to be combined with the
// target by a blend mode other than Normal.
class BlendLayer {
public:
    explicit BlendLayer(const display::BitmapData& target);

    display::BitmapData& pixels() const { return *_layer; }
    // Combines the layer with `target` inside `clip`: Multiply, Screen and Add by the operators of
    // the same names; Invert turns the target's colours to their complements where the layer
    // covers. An opaque target stays opaque.
    void combine(display::BitmapData& target, display::BlendMode::Op blend, const PixelBox& clip) const;

private:
    rt::Ref<display::BitmapData> _layer;
};

}  // namespace nme::render
