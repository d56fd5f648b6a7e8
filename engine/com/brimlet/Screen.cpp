/*
 * Screen owns a sprite that will hold two full-size bitmaps used as a double buffer, plus a matrix
 * that places the sprite in the window. Each transform setter stores its value and calls update,
 * which rebuilds the matrix from scale, origin, rotation and position. Only resize creates the
 * bitmaps, so it must run before swap, refresh, redraw, capture or any bitmap indexing. After
 * that, swap points Brim::buffer at the other bitmap, refresh clears that buffer, and redraw shows
 * the current bitmap and hides the other.
 */
#include "com/brimlet/Screen.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/graphics/Image.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/PixelSnapping.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Numbers.h"

namespace com::brimlet {

namespace {
constexpr double PI = 3.141592653589793;
}

BRIM_REFLECT(Screen, "com.brimlet.Screen") {
    r.field("_color", &Screen::_color)
        .field("_angle", &Screen::_angle)
        .field("_matrix", &Screen::_matrix, rt::readOnly)
        .field("_current", &Screen::_current, rt::readOnly)
        .field("_bitmap", &Screen::_bitmap, rt::readOnly)  // the two buffers, children of _sprite
        .field("_sprite", &Screen::_sprite, rt::readOnly)
        .field("height", &Screen::height, rt::readOnly)
        .field("width", &Screen::width, rt::readOnly)
        .property("smoothing", &Screen::get_smoothing, &Screen::set_smoothing)
        .property("angle", &Screen::get_angle, &Screen::set_angle)
        .field("fullScaleX", &Screen::fullScaleX)
        .field("fullScaleY", &Screen::fullScaleY)
        .property("scale", &Screen::get_scale, &Screen::set_scale, &Screen::scale)
        .property("scaleX", &Screen::get_scaleX, &Screen::set_scaleX, &Screen::scaleX)
        .property("scaleY", &Screen::get_scaleY, &Screen::set_scaleY, &Screen::scaleY)
        .property("originX", &Screen::get_originX, &Screen::set_originX, &Screen::originX)
        .property("originY", &Screen::get_originY, &Screen::set_originY, &Screen::originY)
        .property("x", &Screen::get_x, &Screen::set_x, &Screen::x)
        .property("y", &Screen::get_y, &Screen::set_y, &Screen::y)
        .property("color", &Screen::get_color, &Screen::set_color)
        .property("mouseX", &Screen::get_mouseX)
        .property("mouseY", &Screen::get_mouseY)
        .method("capture", &Screen::capture)
        .method("update", &Screen::update)
        .method("redraw", &Screen::redraw)
        .method("refresh", &Screen::refresh)
        .method("addFilter", &Screen::addFilter)
        .method("swap", &Screen::swap)
        .method("resize", &Screen::resize)
        .method("disposeBitmap", &Screen::disposeBitmap)
        .method("init", &Screen::init)
        .constructor<>();
}

Screen::~Screen() = default;

void Screen::construct() {
    // The products are set here because the scale setters in init return early when the value is
    // already 1, and would then leave fullScaleX and fullScaleY stale.
    fullScaleX = fullScaleY = scale = scaleX = scaleY = 1;
    init();
    // The sprite joins the engine's display list only in buffer render mode, and only when an
    // engine exists.
    if (RenderMode::has(Brim::renderMode, RenderMode::BUFFER()) && Brim::engine) Brim::engine->addChild(_sprite);
}

void Screen::init() {
    _sprite = rt::make<nme::display::Sprite>();
    _bitmap.clear();
    // Each setter returns its argument, so 0 flows through all four. On the first init the
    // setters' update calls do nothing, because _matrix is still null at this point.
    set_x(set_y(set_originX(set_originY(0))));
    _angle = 0;
    _current = 0;
    set_scale(set_scaleX(set_scaleY(1)));
    _color = 0;
    _matrix = rt::make<nme::geom::Matrix>();
    // This is the first update that sees a matrix, so the whole transform is applied here at once.
    update();
}

int Screen::set_x(int value) {
    if (x == value) return value;
    x = value;
    update();
    return value;
}

int Screen::set_y(int value) {
    if (y == value) return value;
    y = value;
    update();
    return value;
}

int Screen::set_originX(int value) {
    if (originX == value) return value;
    originX = value;
    update();
    return value;
}

int Screen::set_originY(int value) {
    if (originY == value) return value;
    originY = value;
    update();
    return value;
}

// Both products are recomputed. For example, scale 2 with scaleX 1.5 gives fullScaleX 3.
double Screen::set_scale(double value) {
    if (scale == value) return value;
    scale = value;
    fullScaleX = scale * scaleX;
    fullScaleY = scale * scaleY;
    update();
    return value;
}

double Screen::set_scaleX(double value) {
    if (scaleX == value) return value;
    scaleX = value;
    fullScaleX = scale * scaleX;
    update();
    return value;
}

double Screen::set_scaleY(double value) {
    if (scaleY == value) return value;
    scaleY = value;
    fullScaleY = scale * scaleY;
    update();
    return value;
}

// The equality check compares radians. For example, 90 degrees is stored as PI/2. This setter
// answers with the stored radians.
double Screen::set_angle(double degrees) {
    double r = degrees * PI / 180;
    if (_angle == r) return degrees;
    _angle = r;
    update();
    return _angle;
}

double Screen::get_angle() const { return _angle * 180 / PI; }

// The clear colour stays 0; the setter still answers with its argument, as every setter but set_angle does.
int Screen::set_color(int value) { return value; }

// The logical point (originX, originY) is first moved to 0, then rotated, then placed at
// originX*fullScaleX + x. Without rotation the origin cancels out: with originX 10, fullScaleX 2
// and x 5, tx is -20, then -20 + 20 + 5 = 5. The origin only matters as the rotation pivot.
void Screen::update() {
    if (!_matrix) return;
    nme::geom::Matrix& m = *_matrix;
    m.b = m.c = 0;
    m.a = fullScaleX;
    m.d = fullScaleY;
    m.tx = -originX * m.a;
    m.ty = -originY * m.d;
    if (_angle != 0) m.rotate(_angle);
    m.tx += originX * fullScaleX + x;
    m.ty += originY * fullScaleY + y;
    _sprite->setMatrix(m);
}

// Old bitmaps are first removed from the sprite and their pixel data disposed. Two new bitmaps of
// Brim::width by Brim::height are then made, bitmap 0 shown and used as Brim::buffer.
void Screen::resize() {
    for (std::size_t i = 0; i < 2 && i < _bitmap.size(); ++i)
        if (_bitmap[i]) disposeBitmap(_bitmap[i]);
    width = Brim::width;
    height = Brim::height;
    _bitmap.resize(2);
    for (int i = 0; i < 2; ++i)
        _bitmap[i] = rt::make<nme::display::Bitmap>(Brim::createBitmap(width, height, true),
                                                    nme::display::PixelSnapping::NEVER);
    _sprite->addChild(_bitmap[0]);
    _bitmap[0]->set_visible(true);
    _sprite->addChild(_bitmap[1]);
    _bitmap[1]->set_visible(false);
    Brim::buffer = _bitmap[0]->get_bitmapData();
    _current = 0;
}

// Only the drawing target changes here. Visibility follows later, in redraw.
void Screen::swap() {
    _current = 1 - _current;
    Brim::buffer = _bitmap[_current]->get_bitmapData();
}

// Fills the whole of Brim::bounds in the current drawing buffer with _color.
void Screen::refresh() { Brim::buffer->fillRect(Brim::bounds, _color); }

void Screen::redraw() {
    _bitmap[_current]->set_visible(true);
    _bitmap[1 - _current]->set_visible(false);
}

void Screen::addFilter(const rt::Ref<rt::Array>& filters) { _sprite->set_filters(filters); }

// The Bitmap object stays in _bitmap after this; only resize replaces it.
void Screen::disposeBitmap(const rt::Ref<nme::display::Bitmap>& bitmap) {
    if (!bitmap) return;
    _sprite->removeChild(bitmap);
    if (auto data = bitmap->get_bitmapData()) data->dispose();
}

// Every existing bitmap gets the flag. The argument is returned even when there are no bitmaps
// yet.
bool Screen::set_smoothing(bool value) {
    for (auto& b : _bitmap)
        if (b) b->set_smoothing(value);
    return value;
}

// Only bitmap 0 is consulted, and the answer is false before resize.
bool Screen::get_smoothing() const { return !_bitmap.empty() && _bitmap[0] && _bitmap[0]->get_smoothing(); }

// The current bitmap's data is cloned, so drawing after the capture does not change the image.
rt::Ref<graphics::Image> Screen::capture() {
    return rt::make<graphics::Image>(rt::Dynamic(_bitmap[_current]->get_bitmapData()->clone()));
}

// The mouse position is in the sprite's local coordinates, so the screen transform is undone;
// toInt truncates it.
int Screen::get_mouseX() const { return rt::toInt(_sprite->get_mouseX()); }
int Screen::get_mouseY() const { return rt::toInt(_sprite->get_mouseY()); }

}  // namespace com::brimlet
