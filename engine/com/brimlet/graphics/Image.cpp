/*
 * Draws one picture in one of two ways, chosen once in construct. In the blit path the source
 * rectangle is copied into a private buffer with the tint baked in; render then copies that
 * buffer, or draws it through a matrix when it must be rotated, scaled or blended. In the hardware
 * path an atlas region is drawn once per frame at window scale. Changing the colour, alpha, flip
 * or source rebuilds the buffer through updateTint and updateBuffer; the origin, scale and angle
 * are only read at render time.
 */
#include "com/brimlet/graphics/Image.h"

#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "com/brimlet/graphics/atlas/TextureAtlas.h"
#include "com/brimlet/graphics/prototype/Circle.h"
#include "com/brimlet/graphics/prototype/Rect.h"
#include "rt/Numbers.h"

namespace com::brimlet::graphics {

using nme::display::BitmapData;
using nme::geom::Point;
using nme::geom::Rectangle;

// The shared mirror table starts empty.
BRIM_STATE_START(Image, 100) { return {}; }

rt::Ref<prototype::Rect> Image::createRect(int width, int height, int color) {
    return rt::make<prototype::Rect>(width, height, color);
}

rt::Ref<prototype::Circle> Image::createCircle(int radius, int color) {
    return rt::make<prototype::Circle>(radius, color);
}

BRIM_REFLECT(Image, "com.brimlet.graphics.Image") {
    // The private state follows the source, the colour, the alpha and the flip, and the render
    // dereferences it: read-only by name. The properties are the way in.
    r.staticField("_flips", &Image::_flips, rt::readOnly)
        .field("_flip", &Image::_flip, rt::readOnly)
        .field("_flipped", &Image::_flipped, rt::readOnly)
        .field("_class", &Image::_class, rt::readOnly)
        .field("_blue", &Image::_blue, rt::readOnly)
        .field("_green", &Image::_green, rt::readOnly)
        .field("_red", &Image::_red, rt::readOnly)
        .field("_matrix", &Image::_matrix, rt::readOnly)
        .field("_colorTransform", &Image::_colorTransform, rt::readOnly)
        .field("_tint", &Image::_tint, rt::readOnly)
        .field("_color", &Image::_color, rt::readOnly)
        .field("_alpha", &Image::_alpha, rt::readOnly)
        .field("_region", &Image::_region, rt::readOnly)
        .field("_bitmap", &Image::_bitmap, rt::readOnly)
        .field("_bufferRect", &Image::_bufferRect, rt::readOnly)
        .field("_buffer", &Image::_buffer, rt::readOnly)
        .field("_sourceRect", &Image::_sourceRect, rt::readOnly)
        .field("_source", &Image::_source, rt::readOnly)
        .property("clipRect", &Image::get_clipRect)
        .property("scaledHeight", &Image::get_scaledHeight)
        .property("scaledWidth", &Image::get_scaledWidth)
        .property("height", &Image::get_height)
        .property("width", &Image::get_width)
        .property("flipped", &Image::get_flipped, &Image::set_flipped)
        .property("color", &Image::get_color, &Image::set_color)
        .property("alpha", &Image::get_alpha, &Image::set_alpha)
        .field("smooth", &Image::smooth)
        .field("blend", &Image::blend)
        .field("originY", &Image::originY)
        .field("originX", &Image::originX)
        .field("scaleY", &Image::scaleY)
        .field("scaleX", &Image::scaleX)
        .field("scale", &Image::scale)
        .field("angle", &Image::angle)
        .method("render", &Image::render)
        .method("centerOO", &Image::centerOO)
        .method("centerOrigin", &Image::centerOrigin)
        .method("clear", &Image::clear)
        .method("updateBuffer", &Image::updateBuffer, {false})
        .method("createBuffer", &Image::createBuffer)
        .method("init", &Image::init)
        .method("setBitmapSource", &Image::setBitmapSource)
        .method("setAtlasRegion", &Image::setAtlasRegion)
        .staticMethod("createRect", &Image::createRect, {0xFFFFFF})
        .staticMethod("createCircle", &Image::createCircle, {0xFFFFFF})
        .constructor<rt::Dynamic, rt::Ref<Rectangle>, std::string>({rt::Dynamic(), ""});
}

namespace {

bool hardwareMode() { return RenderMode::has(Brim::renderMode, RenderMode::HARDWARE()); }
// Without a screen the logical size is the window size, so nothing is scaled.
double fullScaleX() { return Brim::screen ? Brim::screen->fullScaleX : 1; }
double fullScaleY() { return Brim::screen ? Brim::screen->fullScaleY : 1; }

rt::Ref<Rectangle> regionSize(const atlas::AtlasRegion& region) {
    return rt::make<Rectangle>(0, 0, region.rect->width, region.rect->height);
}

}  // namespace

// The source is only resolved when no source or region is already set on this object. Bitmaps, and
// asset ids in software mode, take the blit path; atlases, regions, and asset ids in hardware mode
// take the region path. `_blit` stays set for the life of the image unless setBitmapSource or
// setAtlasRegion is called.
void Image::construct(const rt::Dynamic& source, const rt::Ref<Rectangle>& clipRect, const std::string& name) {
    Graphic::construct();
    init();

    if (!_source && !_region) {
        _class = name;
        if (auto textureAtlas = source.as<atlas::TextureAtlas>()) {
            _blit = false;
            _region = textureAtlas->getRegion(name);
            _sourceRect = regionSize(*_region);
        } else if (auto region = source.as<atlas::AtlasRegion>()) {
            _blit = false;
            _region = region;
            _sourceRect = regionSize(*_region);
        } else if (auto bitmap = source.as<BitmapData>()) {
            _blit = true;
            _sourceRect = bitmap->get_rect();
            _source = bitmap;
        } else if (hardwareMode()) {
            _blit = false;
            _region = atlas::Atlas::loadImageAsRegion(source);
            _sourceRect = regionSize(*_region);
        } else {
            // `_class` becomes the key of the shared mirror, so images made from the same asset id
            // share one flipped copy.
            if (source.isString())
                _class = source.asString();
            else if (name.empty() && source.isObject())
                _class = source.asObject()->className();
            _source = Brim::getBitmap(source);
            if (_source) {
                _blit = true;
                _sourceRect = _source->get_rect();
            }
        }
        // Raised when the atlas lookup, region load or asset lookup gives nothing.
        if (!_source && !_region) throw rt::Error("Invalid source image.");
    }

    if (clipRect) {
        // A zero side means the whole source side. The caller's rectangle is changed in place and
        // kept as `_sourceRect`, not copied.
        if (clipRect->width == 0) clipRect->width = _sourceRect->width;
        if (clipRect->height == 0) clipRect->height = _sourceRect->height;
        if (!_blit && _region) _region = _region->clip(clipRect);
        _sourceRect = clipRect;
    }

    // The buffer is only made in the blit path. It needs the final `_sourceRect`, so it must come
    // after the clip.
    if (_blit) {
        _bitmap = rt::make<nme::display::Bitmap>();
        _colorTransform = rt::make<nme::geom::ColorTransform>();
        createBuffer();
        updateBuffer();
    }
}

void Image::init() {
    _flipped = false;
    angle = 0;
    _color = 0xFFFFFF;
    scaleY = scaleX = scale = 1;
    _alpha = 1;
    originY = originX = 0;
    _blue = _green = _red = 1;
    _matrix = Brim::matrix;
}

void Image::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    // A missing point or camera counts as the origin.
    const Point& p = point ? *point : *Brim::zero;
    const Point& cam = camera ? *camera : *Brim::zero;
    // With p.x=0, x=50, originX=8, cam.x=20 and scrollX=1, the image's left edge lands at 22.
    double px = p.x + x - originX - cam.x * scrollX;
    double py = p.y + y - originY - cam.y * scrollY;
    _point->x = px;
    _point->y = py;

    if (_blit) {
        if (!_buffer || !target) return;
        double sx = scaleX * scale, sy = scaleY * scale;
        // The plain case needs no matrix: the baked buffer is copied straight to the target.
        if (angle == 0 && sx == 1 && sy == 1 && blend.isNull()) {
            target->copyPixels(_buffer, _bufferRect, _point, nullptr, nullptr, true);
            return;
        }
        // `_matrix` is the engine's shared matrix (see init), so every field is rewritten on each
        // call. Scaling and rotation turn around the origin point: with sx=2, originX=8 and px=22,
        // tx is -16, then 14, so the origin pixel lands at 8*2+14 = 30 = px+originX.
        nme::geom::Matrix& m = *_matrix;
        m.a = sx;
        m.b = 0;
        m.c = 0;
        m.d = sy;
        m.tx = -originX * m.a;
        m.ty = -originY * m.d;
        if (angle != 0) m.rotate(angle * (3.141592653589793 / 180));
        m.tx += px + originX;
        m.ty += py + originY;
        target->draw(_bitmap, _matrix, nullptr, blend.isNull() ? std::string() : blend.toString(), nullptr, smooth);
        return;
    }

    if (!_region) return;
    // A negative x scale mirrors around the left edge, so the draw point moves right by the width
    // to keep the image in place.
    if (_flipped) _point->x += _sourceRect->width;
    double f = _flipped ? -1 : 1;
    // Positions and scales are logical, so they are multiplied by the screen's full scale to reach
    // window pixels.
    double fsx = fullScaleX(), fsy = fullScaleY();
    _region->draw(_point->x * fsx, _point->y * fsy, layer, f * scale * fsx * scaleX, scale * fsy * scaleY, angle,
                  _red, _green, _blue, _alpha);
}

rt::Ref<Rectangle> Image::get_clipRect() const { return _sourceRect; }

int Image::get_scaledHeight() const { return rt::toInt(get_height() * scaleY * scale); }
int Image::get_scaledWidth() const { return rt::toInt(get_width() * scaleX * scale); }

// In the blit path the size is the buffer's, so a subclass that resizes `_bufferRect` changes what
// is reported; 0 before any buffer or region exists.
int Image::get_height() const {
    if (_blit) return _bufferRect ? rt::toInt(_bufferRect->height) : 0;
    return _region ? rt::toInt(_region->rect->height) : 0;
}

int Image::get_width() const {
    if (_blit) return _bufferRect ? rt::toInt(_bufferRect->width) : 0;
    return _region ? rt::toInt(_region->rect->width) : 0;
}

// Keeps x + originX unchanged while the origin moves to the centre. With x=100, originX=0 and
// width 32, the result is originX=16 and x=84.
void Image::centerOO() {
    x += originX;
    y += originY;
    centerOrigin();
    x -= originX;
    y -= originY;
}

void Image::centerOrigin() {
    originX = rt::toInt(get_width() * 0.5);
    originY = rt::toInt(get_height() * 0.5);
}

bool Image::set_flipped(bool value) {
    // In the hardware path only the flag changes, and render mirrors the quad.
    if (value == _flipped) return value;
    // Without a key there is no shared mirror to use.
    if (_class.empty()) return value;
    _flipped = value;
    if (!_blit) return value;

    // `previous` is the picture now shown. Whichever is not shown is kept in `_flip`, so later
    // toggles just swap the two. Only the first flip of a key builds a mirrored copy, which every
    // image with that key then reuses.
    rt::Ref<BitmapData> previous = _source;
    if (!value || _flip) {
        _source = _flip;
    } else {
        auto it = _flips.find(_class);
        if (it == _flips.end()) {
            int w = previous ? previous->get_width() : 0, h = previous ? previous->get_height() : 0;
            _source = Brim::createBitmap(w, h, true);
            _flips[_class] = _source;
            // This is a horizontal mirror: x becomes width - x, drawn through the engine's shared
            // matrix.
            nme::geom::Matrix& m = *Brim::matrix;
            m.identity();
            m.a = -1;
            m.tx = _source->get_width();
            if (previous) _source->draw(previous, Brim::matrix);
        } else {
            _source = it->second;
        }
    }
    _flip = previous;
    updateBuffer();
    return value;
}

bool Image::get_flipped() const { return _flipped; }

int Image::set_color(int value) {
    // Only the low 24 bits count. For example, 0xFF8000 gives red 1, green 128/255 and blue 0;
    // these multipliers feed both the tint and the hardware draw.
    value &= 0xFFFFFF;
    if (value == _color) return _color;
    _color = value;
    _red = ((value >> 16) & 0xFF) / 255.0;
    _green = ((value >> 8) & 0xFF) / 255.0;
    _blue = (value & 0xFF) / 255.0;
    if (_blit) updateTint();
    return _color;
}

int Image::get_color() const { return _color; }

double Image::set_alpha(double value) {
    // NaN is ignored, and other values are clamped to [0, 1], so 1.5 becomes 1.
    if (std::isnan(value)) return _alpha;
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    if (value == _alpha) return _alpha;
    _alpha = value;
    if (_blit) updateTint();
    return _alpha;
}

double Image::get_alpha() const { return _alpha; }

void Image::updateTint() {
    // When the image is white and opaque, no tint is needed and the buffer is a plain copy of the
    // source.
    if (_alpha == 1 && _color == 0xFFFFFF) {
        _tint = nullptr;
    } else {
        _tint = _colorTransform;
        _tint->redMultiplier = _red;
        _tint->greenMultiplier = _green;
        _tint->blueMultiplier = _blue;
        _tint->alphaMultiplier = _alpha;
    }
    // The tint is baked into the buffer, so it has to be rebuilt for the new colour to show.
    updateBuffer();
}

void Image::clear() {
    // Only the buffer is emptied. The source is kept, so the next updateBuffer restores the
    // picture.
    if (_buffer) _buffer->fillRect(_bufferRect, 0);
}

void Image::updateBuffer(bool clearBefore) {
    if (!_source || !_buffer) return;
    if (clearBefore) _buffer->fillRect(_bufferRect, 0);
    // The source pixels replace the buffer's rather than blending over them. The tint is then
    // applied to this fresh copy, so it is never applied twice.
    _buffer->copyPixels(_source, _sourceRect, Brim::zero, nullptr, nullptr, false);
    if (_tint) _buffer->colorTransform(_bufferRect, _tint);
}

void Image::createBuffer() {
    // Must run again whenever `_sourceRect` changes size. Rebinding the Bitmap makes the matrix
    // path draw the new buffer.
    _buffer = Brim::createBitmap(rt::toInt(_sourceRect->width), rt::toInt(_sourceRect->height), true);
    _bufferRect = _buffer->get_rect();
    if (_bitmap) _bitmap->set_bitmapData(_buffer);
}

void Image::setBitmapSource(const rt::Ref<BitmapData>& bitmap) {
    _blit = true;
    // Neither this nor setAtlasRegion makes or refreshes a buffer; the caller must follow with
    // createBuffer and updateBuffer. A null source leaves an empty rectangle.
    _sourceRect = bitmap ? bitmap->get_rect() : rt::make<Rectangle>();
    _source = bitmap;
}

void Image::setAtlasRegion(const rt::Ref<atlas::AtlasRegion>& region) {
    _blit = false;
    _region = region;
    _sourceRect = region ? regionSize(*region) : rt::make<Rectangle>();
}

}  // namespace com::brimlet::graphics
