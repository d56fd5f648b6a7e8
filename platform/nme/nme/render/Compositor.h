#pragma once

#include "nme/display/BitmapData.h"
#include "nme/display/BlendMode.h"

namespace nme::render {

// Draws display objects and bitmaps into a bitmap with cairo, and tile batches with the tile
// renderer.
class Compositor {
public:
    // `source` is a BitmapData or a display object (Bitmap, Sprite, TextField, containers).
    static void drawInto(display::BitmapData& target, rt::Object& source, const geom::Matrix* matrix,
                         const geom::ColorTransform* colorTransform, display::BlendMode::Op blend,
                         const geom::Rectangle* clipRect, bool smoothing);
};

}  // namespace nme::render
