/*
 * Allocates a transparent bitmap of the target's size for a source to be drawn into alone. combine
 * then composites it onto the target inside a clip, with a cairo operator chosen by the blend
 * mode.
 */
#include "nme/render/BlendLayer.h"

#include <cairo.h>

namespace nme::render {

using display::BlendMode;

BlendLayer::BlendLayer(const display::BitmapData& target)
    : _layer(rt::make<display::BitmapData>(target.get_width(), target.get_height(), true, 0)) {}

void BlendLayer::combine(display::BitmapData& target, BlendMode::Op blend, const PixelBox& clip) const {
    // Flushed so that pixels written straight into the layer are seen when cairo reads it.
    cairo_surface_flush(_layer->surface());
    cairo_t* cr = cairo_create(target.surface());
    cairo_rectangle(cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    cairo_clip(cr);
    switch (blend) {
        case BlendMode::Op::Invert:
            // DIFFERENCE with a white source gives |1 - c|: where the layer's alpha, used as the
            // mask, is full, each target channel becomes its complement.
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_mask_surface(cr, _layer->surface(), 0, 0);
            break;
        default:
            // Any mode other than Invert, Multiply and Screen is composited with ADD.
            cairo_set_operator(cr, blend == BlendMode::Op::Multiply ? CAIRO_OPERATOR_MULTIPLY
                                   : blend == BlendMode::Op::Screen ? CAIRO_OPERATOR_SCREEN
                                                                    : CAIRO_OPERATOR_ADD);
            cairo_set_source_surface(cr, _layer->surface(), 0, 0);
            cairo_paint(cr);
            break;
    }
    cairo_destroy(cr);
    cairo_surface_flush(target.surface());
    // Applied to the clip box after drawing, so an opaque target stays opaque after the blend.
    target.forceOpaque(clip.x0, clip.y0, clip.x1, clip.y1);
    target.markDirty();
}

}  // namespace nme::render
