#pragma once

#include <cairo.h>

#include <cstdint>

#include "nme/display/BitmapData.h"
#include "nme/render/PixelBox.h"

namespace nme::render {

// A bitmap being drawn into: a cairo context on it clipped to a box, a fill of the box that
// waits for the first thing painted, and the hand-over between cairo's drawing and direct
// writes of the pixels (the tile renderer, blends from kept coverage).
class RenderTarget {
public:
    RenderTarget(display::BitmapData& bitmap, const PixelBox& clip);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    display::BitmapData& bitmap() const { return _bitmap; }
    cairo_t* cr() const { return _cr; }
    const PixelBox& clip() const { return _clip; }

    // Fills the clip box with `colour` before the first thing is painted, unless that first
    // thing overwrites the whole box anyway (see dropFill).
    void fillFirst(std::uint32_t colour) {
        _fillPending = true;
        _fillColour = colour;
    }
    bool fillPending() const { return _fillPending; }
    // What comes first covers the box: no fill.
    void dropFill() { _fillPending = false; }
    // Does the pending fill now.
    void settle();

    // Before writing pixels directly: everything cairo drew is in them.
    void beginPixels();
    // Before cairo draws again, and when done: cairo sees the pixels written.
    void endPixels();

private:
    display::BitmapData& _bitmap;
    PixelBox _clip;
    cairo_t* _cr = nullptr;
    bool _fillPending = false;
    bool _writing = false;
    std::uint32_t _fillColour = 0;
};

}  // namespace nme::render
