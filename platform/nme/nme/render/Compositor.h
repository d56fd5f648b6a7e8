#pragma once

#include "nme/display/BitmapData.h"
#include "nme/display/BlendMode.h"

namespace nme::display {
class Stage;
}

namespace nme::render {

// Draws display objects and bitmaps into a bitmap: vector shapes, bitmaps and text with cairo,
// tile batches with the TileRenderer. Children are drawn in order over their parent's own
// content; alpha and colour transforms multiply down the tree; invisible objects and objects
// serving as masks are skipped; a masked object is drawn through its mask's coverage.
class Compositor {
public:
    // How a source is drawn: placed by `matrix`, through `colorTransform` and `blend`, clipped
    // to `clipRect` (target pixels); null pointers mean none.
    struct DrawOptions {
        const geom::Matrix* matrix = nullptr;
        const geom::ColorTransform* colorTransform = nullptr;
        display::BlendMode::Op blend = display::BlendMode::Op::Normal;
        const geom::Rectangle* clipRect = nullptr;
        bool smoothing = false;
    };
    // `source` is a BitmapData or a display object. Its own transform, alpha and visibility are
    // ignored (`matrix` places it); its children's apply.
    static void drawInto(display::BitmapData& target, rt::Object& source, const DrawOptions& options);
    // The stage's children over the stage colour.
    static void renderStage(display::Stage& stage, display::BitmapData& target);
};

}  // namespace nme::render
