/*
 * Repeats one tile across the screen, offset by the camera and wrapped. `construct` picks the
 * source. An AtlasRegion is used as it is. In hardware render mode the source is loaded as a
 * region. Otherwise it is a BitmapData or an asset bitmap, and failing both a blank screen-sized
 * bitmap. A bitmap source gives a blit canvas filled once with the texture, which `render` copies
 * at the wrapped offset. A region source allocates no buffers, and `render` draws region tiles
 * over the area at screen scale.
 */
#include "com/brimlet/graphics/Backdrop.h"

#include <cmath>
#include <string>

#include "com/brimlet/Brim.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "rt/Error.h"
#include "rt/Numbers.h"

namespace com::brimlet::graphics {

using nme::display::BitmapData;
using nme::geom::Point;

BRIM_REFLECT(Backdrop, "com.brimlet.graphics.Backdrop") {
    // The tile and its size are kept in step, and sized the canvas: read-only by name.
    r.field("_y", &Backdrop::_y, rt::readOnly)
        .field("_x", &Backdrop::_x, rt::readOnly)
        .field("_repeatY", &Backdrop::_repeatY, rt::readOnly)
        .field("_repeatX", &Backdrop::_repeatX, rt::readOnly)
        .field("_textHeight", &Backdrop::_textHeight, rt::readOnly)
        .field("_textWidth", &Backdrop::_textWidth, rt::readOnly)
        .field("_region", &Backdrop::_region, rt::readOnly)
        .field("_source", &Backdrop::_source, rt::readOnly)
        .method("setBitmapSource", &Backdrop::setBitmapSource)
        .method("setAtlasRegion", &Backdrop::setAtlasRegion)
        .method("render", &Backdrop::render)
        .constructor<rt::Dynamic, bool, bool>({true, true});
}

void Backdrop::construct(const rt::Dynamic& source, bool repeatX, bool repeatY) {
    if (auto region = source.as<atlas::AtlasRegion>()) {
        setAtlasRegion(region);
    } else if (RenderMode::has(Brim::renderMode, RenderMode::HARDWARE())) {
        setAtlasRegion(atlas::Atlas::loadImageAsRegion(source));
    } else {
        auto bitmap = source.as<BitmapData>();
        if (!bitmap) bitmap = Brim::getBitmap(source);
        if (bitmap) setBitmapSource(bitmap);
    }
    // With no usable source, a transparent bitmap the size of the screen stands in, so the sizes
    // below are never zero.
    if (!_source && !_region) setBitmapSource(Brim::createBitmap(Brim::width, Brim::height, true));

    _repeatY = repeatY;
    _repeatX = repeatX;
    // One extra screen per repeating axis covers the wrap: a 64-wide tile on a 640-wide screen
    // gives 704. A wrapped offset in (-64, 0] still covers the screen.
    const int width = _textWidth + (repeatX ? Brim::width : 0), height = _textHeight + (repeatY ? Brim::height : 0);
    if (_blit) {
        Canvas::construct(width, height);
    } else {
        // Tiles of the region cover the area: a canvas's bitmaps of that size would never be shown.
        if (width > 0 && height > 0 && static_cast<long long>(width) * height > MAX_PIXELS)
            throw rt::Error("Canvas too large: " + std::to_string(width) + " x " + std::to_string(height));
        // A region-backed backdrop has no buffers, but its `_width` and `_height` still bound the
        // tiling loop in `render`.
        Canvas::construct(0, 0);
        _width = width;
        _height = height;
    }

    if (_blit) {
        Brim::rect->setTo(0, 0, _width, _height);
        // The texture is painted over the whole canvas once. `render` only copies it afterwards.
        fillTexture(Brim::rect, _source);
    }
}

void Backdrop::setBitmapSource(const rt::Ref<BitmapData>& bitmap) {
    _blit = true;
    _source = bitmap;
    _textWidth = bitmap ? bitmap->get_width() : 0;
    _textHeight = bitmap ? bitmap->get_height() : 0;
}

void Backdrop::setAtlasRegion(const rt::Ref<atlas::AtlasRegion>& region) {
    _blit = false;
    _region = region;
    _textWidth = region ? rt::toInt(region->rect->width) : 0;
    _textHeight = region ? rt::toInt(region->rect->height) : 0;
}

void Backdrop::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    const Point& p = point ? *point : *Brim::zero;
    const Point& cam = camera ? *camera : *Brim::zero;
    double px = p.x + x - cam.x * scrollX;
    double py = p.y + y - cam.y * scrollY;
    double sx = Brim::screen ? Brim::screen->fullScaleX : 1;
    double sy = Brim::screen ? Brim::screen->fullScaleY : 1;
    // Blit tiles are in unscaled pixels; region tiles are drawn at the screen's full scale.
    double stepX = _textWidth * (_blit ? 1 : sx), stepY = _textHeight * (_blit ? 1 : sy);
    // An empty tile (a missing image) has nothing to repeat, and could not advance the tiling.
    if (!(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX) || !std::isfinite(stepY)) return;

    if (_repeatX) {
        // Wrapping keeps the offset in (-tile, 0]. For px = 150 and tile 64, fmod gives 22, which
        // becomes -42. For px = -100, fmod gives -36, which stays.
        px = std::fmod(px, double(_textWidth));
        if (px > 0) px -= _textWidth;
    }
    if (_repeatY) {
        py = std::fmod(py, double(_textHeight));
        if (py > 0) py -= _textHeight;
    }
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    _point->x = px;
    _point->y = py;

    if (_blit) {
        _x = x;
        _y = y;
        // `_point` already includes x and y. Zeroing them stops `Canvas::render` from adding them
        // a second time, and they are restored after the call.
        x = y = 0;
        Canvas::render(target, _point, Brim::zero);
        x = _x;
        y = _y;
        return;
    }

    if (!_region) return;
    // Offsets and limits are scaled like `stepX`/`stepY`, so tiles meet edge to edge on screen.
    double ox0 = px * sx, oy0 = py * sy;
    double limitX = _width * sx, limitY = _height * sy;
    for (double oy = 0; oy < limitY; oy += stepY) {
        for (double ox = 0; ox < limitX; ox += stepX) {
            // Each tile takes the canvas tint components and this graphic's layer.
            _region->draw(ox0 + ox, oy0 + oy, layer, sx, sy, 0, _red, _green, _blue, _alpha);
        }
    }
}

}  // namespace com::brimlet::graphics
