/*
 * Draws a solid rectangle in one of two ways, chosen by Brim::renderMode. With BUFFER set, each
 * setter that changes a value rebuilds an opaque bitmap Image of the rectangle, and render blits
 * it. Otherwise render draws a vector rectangle at the camera-adjusted corner into its layer's
 * sprite every frame.
 */
#include "com/brimlet/graphics/prototype/Rect.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "nme/display/Sprite.h"

namespace com::brimlet::graphics::prototype {

using nme::display::BitmapData;
using nme::geom::Point;

BRIM_REFLECT(Rect, "com.brimlet.graphics.prototype.Rect") {
    r.field("image", &Rect::image)
        .property("height", &Rect::get_height, &Rect::set_height, &Rect::_height)
        .property("width", &Rect::get_width, &Rect::set_width, &Rect::_width)
        .property("color", &Rect::get_color, &Rect::set_color, &Rect::_color)
        .method("render", &Rect::render)
        .method("createImage", &Rect::createImage)
        .constructor<int, int, int>({0xFFFFFF});
}

// No image exists until width and height are both positive. construct(30, 20) builds nothing in
// set_width, since height is still 0, and then builds a 30 by 20 bitmap in set_height.
void Rect::construct(int width, int height, int color) {
    Graphic::construct();
    set_color(color);
    set_width(width);
    set_height(height);
}

int Rect::set_color(int value) {
    if (value == _color) return value;
    _color = value;
    createImage();
    return value;
}

int Rect::set_width(int value) {
    if (value == _width) return value;
    _width = value;
    createImage();
    return value;
}

int Rect::set_height(int value) {
    if (value == _height) return value;
    _height = value;
    createImage();
    return value;
}

void Rect::createImage() {
    if (!RenderMode::has(Brim::renderMode, RenderMode::BUFFER()) || _width <= 0 || _height <= 0) return;
    // The alpha byte is forced to FF so the fill is opaque: colour 0x00FF00 becomes 0xFF00FF00.
    image = rt::make<Image>(rt::Dynamic(Brim::createBitmap(_width, _height, true, int(0xFF000000u | unsigned(_color)))));
}

void Rect::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    if (RenderMode::has(Brim::renderMode, RenderMode::BUFFER())) {
        if (image) image->render(target, point, camera);
        return;
    }
    // A null point or camera counts as the origin. Unlike the circle, the corner is used as it is,
    // because drawRect takes the top-left.
    const Point& p = point ? *point : *Brim::zero;
    const Point& c = camera ? *camera : *Brim::zero;
    _point->x = p.x + x - c.x * scrollX;
    _point->y = p.y + y - c.y * scrollY;
    auto graphics = atlas::AtlasData::getSpriteByLayer(layer)->get_graphics();
    graphics->beginFill(_color, 1);
    graphics->drawRect(_point->x, _point->y, _width, _height);
}

}  // namespace com::brimlet::graphics::prototype
