/*
 * Wraps a bitmap in a cairo context clipped to a pixel box, runs the fill deferred by fillFirst
 * when settle is called, and brackets direct pixel writes: flush cairo before them, mark the
 * bitmap dirty after. The destructor flushes and marks dirty once more.
 */
#include "nme/render/RenderTarget.h"

namespace nme::render {

RenderTarget::RenderTarget(display::BitmapData& bitmap, const PixelBox& clip) : _bitmap(bitmap), _clip(clip) {
    _cr = cairo_create(bitmap.surface());
    cairo_rectangle(_cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    cairo_clip(_cr);
}

RenderTarget::~RenderTarget() {
    cairo_destroy(_cr);
    cairo_surface_flush(_bitmap.surface());
    // Caches built on the pixels (tile coverage) must see what cairo drew.
    _bitmap.markDirty();
}

void RenderTarget::settle() {
    if (!_fillPending) return;
    _fillPending = false;
    _bitmap.fill(_clip.x0, _clip.y0, _clip.x1, _clip.y1, _fillColour);
}

void RenderTarget::beginPixels() {
    // Repeated calls before endPixels do nothing, so one stretch of direct writes flushes only
    // once.
    if (_writing) return;
    cairo_surface_flush(_bitmap.surface());
    _writing = true;
}

void RenderTarget::endPixels() {
    if (!_writing) return;
    _bitmap.markDirty();
    _writing = false;
}

}  // namespace nme::render
