/*
 * Keeps a canvas as a grid of bitmaps no larger than `_maxWidth` × `_maxHeight`. `_ref` maps each
 * grid cell to a buffer index. Every drawing method goes through `eachBuffer`, which moves its
 * coordinates by each buffer's offset, so a shape crossing buffer edges lands in each buffer it
 * touches. `render` walks the same grid onto a target. It copies pixels directly when there is no
 * tint or blend, and otherwise draws with a matrix and the tint. `set_color` and `set_alpha` store
 * the tint, and `updateTint` drops it when it would change nothing.
 */
#include "com/brimlet/graphics/Canvas.h"

#include <cmath>

#include "com/brimlet/Brim.h"
#include "nme/display/Sprite.h"
#include "rt/Numbers.h"

namespace com::brimlet::graphics {

using nme::display::BitmapData;
using nme::geom::Point;
using nme::geom::Rectangle;

BRIM_REFLECT(Canvas, "com.brimlet.graphics.Canvas") {
    // The buffers, their index bitmap, their sizes and the tint are kept in step with one another:
    // read-only by name. The colour and alpha properties are the way in.
    r.field("_graphics", &Canvas::_graphics, rt::readOnly)
        .field("_rect", &Canvas::_rect, rt::readOnly)
        .field("_refHeight", &Canvas::_refHeight, rt::readOnly)
        .field("_refWidth", &Canvas::_refWidth, rt::readOnly)
        .field("_ref", &Canvas::_ref, rt::readOnly)
        .field("_blue", &Canvas::_blue, rt::readOnly)
        .field("_green", &Canvas::_green, rt::readOnly)
        .field("_red", &Canvas::_red, rt::readOnly)
        .field("_matrix", &Canvas::_matrix, rt::readOnly)
        .field("_colorTransform", &Canvas::_colorTransform, rt::readOnly)
        .field("_tint", &Canvas::_tint, rt::readOnly)
        .field("_alpha", &Canvas::_alpha, rt::readOnly)
        .field("_color", &Canvas::_color, rt::readOnly)
        .field("_maxHeight", &Canvas::_maxHeight, rt::readOnly)
        .field("_maxWidth", &Canvas::_maxWidth, rt::readOnly)
        .field("_height", &Canvas::_height, rt::readOnly)
        .field("_width", &Canvas::_width, rt::readOnly)
        .field("_buffers", &Canvas::_buffers, rt::readOnly)
        .property("height", &Canvas::get_height)
        .property("width", &Canvas::get_width)
        .property("alpha", &Canvas::get_alpha, &Canvas::set_alpha)
        .property("color", &Canvas::get_color, &Canvas::set_color)
        .field("blend", &Canvas::blend)
        .method("render", &Canvas::render)
        .method("shift", &Canvas::shift, {0, 0})
        .method("drawGraphic", &Canvas::drawGraphic)
        .method("fillTexture", &Canvas::fillTexture)
        .method("drawRect", &Canvas::drawRect, {0, 1.0})
        .method("fill", &Canvas::fill, {0, 1.0})
        .method("draw", &Canvas::draw, {rt::Dynamic()})
        .constructor<int, int>();
}

void Canvas::construct(int width, int height) {
    _maxWidth = 4000;
    _maxHeight = 4000;
    Graphic::construct();
    // The product is taken in long long so that it cannot overflow int. 8192 × 8192 equals
    // MAX_PIXELS and is allowed; 8193 × 8192 throws.
    if (width > 0 && height > 0 && static_cast<long long>(width) * height > MAX_PIXELS)
        throw rt::Error("Canvas too large: " + std::to_string(width) + " x " + std::to_string(height));

    // The shared sprite's graphics serve as scratch space for vector fills, which are then drawn
    // into each buffer.
    _graphics = Brim::sprite->get_graphics();
    _rect = rt::make<Rectangle>();
    _matrix = rt::make<nme::geom::Matrix>();
    _colorTransform = rt::make<nme::geom::ColorTransform>();
    _tint = nullptr;
    _alpha = 1;
    _color = 0xFFFFFF;
    _red = _green = _blue = 1;
    _width = width;
    _height = height;

    // Sizes of 0 or less give no buffers.
    _refWidth = width > 0 ? (width + _maxWidth - 1) / _maxWidth : 0;
    _refHeight = height > 0 ? (height + _maxHeight - 1) / _maxHeight : 0;
    _ref = Brim::createBitmap(_refWidth, _refHeight);
    _buffers.clear();
    for (int row = 0; row < _refHeight; ++row) {
        int h = row == _refHeight - 1 ? height - row * _maxHeight : _maxHeight;
        for (int col = 0; col < _refWidth; ++col) {
            int w = col == _refWidth - 1 ? width - col * _maxWidth : _maxWidth;
            // Buffers are numbered row by row, the same order in which `eachBuffer` walks them and
            // computes offsets.
            _ref->setPixel(col, row, int(_buffers.size()));
            _buffers.push_back(Brim::createBitmap(w, h, true));
        }
    }
}

void Canvas::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    if (!target) return;
    const Point& p = point ? *point : *Brim::zero;
    const Point& cam = camera ? *camera : *Brim::zero;
    // Read before _point is written: callers may pass _point itself.
    double startX = p.x + x - cam.x * scrollX;
    double py = p.y + y - cam.y * scrollY;
    // Lock and unlock bracket the whole batch of copies into the target.
    target->lock();
    for (int row = 0; row < _refHeight; ++row) {
        double px = startX;
        for (int col = 0; col < _refWidth; ++col) {
            std::size_t index = std::size_t(_ref->getPixel(col, row));
            // An index beyond the buffers is skipped rather than read.
            if (index < _buffers.size()) {
                const auto& buffer = _buffers[index];
                _point->x = px;
                _point->y = py;
                // With no tint and no blend, a straight pixel copy is enough; it keeps source
                // alpha.
                if (!_tint && blend.isNull()) {
                    target->copyPixels(buffer, buffer->get_rect(), _point, nullptr, nullptr, true);
                } else {
                    _matrix->tx = px;
                    _matrix->ty = py;
                    // A null blend is passed as an empty mode name.
                    target->draw(buffer, _matrix, _tint, blend.isNull() ? std::string() : blend.toString());
                }
            }
            // Every column but the last is exactly `_maxWidth` wide, so a fixed step lands each
            // buffer at its offset.
            px += _maxWidth;
        }
        py += _maxHeight;
    }
    target->unlock();
}

int Canvas::get_height() const { return _height; }
int Canvas::get_width() const { return _width; }

// Draws the canvas onto itself, moved by (dx, dy).
void Canvas::shift(int dx, int dy) { drawGraphic(dx, dy, rt::Ref<Graphic>(this)); }

double Canvas::set_alpha(double value) {
    // NaN leaves alpha unchanged; other values are clamped to [0, 1], so 1.5 becomes 1.
    if (std::isnan(value)) return _alpha;
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    if (value == _alpha) return _alpha;
    _alpha = value;
    updateTint();
    return _alpha;
}

double Canvas::get_alpha() const { return _alpha; }

int Canvas::set_color(int value) {
    // The alpha byte is dropped: 0x80FF0000 becomes 0xFF0000, giving red 1, green 0 and blue 0.
    value &= 0xFFFFFF;
    if (value == _color) return _color;
    _color = value;
    _red = ((value >> 16) & 0xFF) / 255.0;
    _green = ((value >> 8) & 0xFF) / 255.0;
    _blue = (value & 0xFF) / 255.0;
    updateTint();
    return _color;
}

int Canvas::get_color() const { return _color; }

void Canvas::updateTint() {
    // An identity tint is dropped so that `render` takes the plain copy path.
    if (_alpha == 1 && _color == 0xFFFFFF) {
        _tint = nullptr;
        return;
    }
    // One ColorTransform is reused; `_tint` only points at it while a tint applies.
    _tint = _colorTransform;
    _tint->redMultiplier = _red;
    _tint->greenMultiplier = _green;
    _tint->blueMultiplier = _blue;
    _tint->alphaMultiplier = _alpha;
}

void Canvas::drawGraphic(int gx, int gy, const rt::Ref<Graphic>& source) {
    if (!source) return;
    eachBuffer([&](BitmapData& buffer, double ox, double oy) {
        // Subtracting the buffer's offset turns canvas coordinates into buffer coordinates.
        _point->x = gx - ox;
        _point->y = gy - oy;
        source->render(rt::Ref<BitmapData>(&buffer), _point, Brim::zero);
    });
}

void Canvas::fillTexture(const rt::Ref<Rectangle>& rect, const rt::Ref<BitmapData>& texture) {
    if (!rect) return;
    eachBuffer([&](BitmapData& buffer, double ox, double oy) {
        // Each buffer gets the rectangle redrawn at its own offset, then the scratch sprite is
        // drawn into it.
        _graphics->clear();
        _graphics->beginBitmapFill(texture);
        _graphics->drawRect(rect->x - ox, rect->y - oy, rect->width, rect->height);
        buffer.draw(Brim::sprite);
    });
    _graphics->endFill();
}

void Canvas::drawRect(const rt::Ref<Rectangle>& rect, int color, double alpha) {
    if (!rect) return;
    // Opaque rectangles go to `fill`, which sets pixels directly instead of drawing a vector
    // shape.
    if (alpha >= 1) {
        fill(rect, color, 1);
        return;
    }
    eachBuffer([&](BitmapData& buffer, double ox, double oy) {
        _graphics->clear();
        _graphics->beginFill(color, alpha);
        _graphics->drawRect(rect->x - ox, rect->y - oy, rect->width, rect->height);
        buffer.draw(Brim::sprite);
    });
    _graphics->endFill();
}

void Canvas::fill(const rt::Ref<Rectangle>& rect, int color, double alpha) {
    if (!rect) return;
    int value;
    // The value is ARGB. Alpha 1 or more makes it opaque, alpha between 0 and 1 puts alpha × 255
    // in the top byte, and alpha 0 or less writes fully transparent pixels.
    if (alpha >= 1)
        value = int(0xFF000000u | std::uint32_t(color));
    else if (alpha > 0)
        value = int((std::uint32_t(rt::toInt(alpha * 255)) << 24) | (std::uint32_t(color) & 0xFFFFFFu));
    else
        value = 0;
    // `_rect` is reused: its size is set once, and its position is set for each buffer.
    _rect->width = rect->width;
    _rect->height = rect->height;
    eachBuffer([&](BitmapData& buffer, double ox, double oy) {
        _rect->x = rect->x - ox;
        _rect->y = rect->y - oy;
        buffer.fillRect(_rect, value);
    });
}

void Canvas::draw(int dx, int dy, const rt::Ref<BitmapData>& source, const rt::Ref<Rectangle>& rect) {
    if (!source) return;
    // With no rectangle given, the whole source is copied.
    auto area = rect ? rect : source->get_rect();
    eachBuffer([&](BitmapData& buffer, double ox, double oy) {
        _point->x = dx - ox;
        _point->y = dy - oy;
        // The copy merges source alpha, so transparent source pixels keep what the buffer already
        // holds.
        buffer.copyPixels(source, area, _point, nullptr, nullptr, true);
    });
}

}  // namespace com::brimlet::graphics
