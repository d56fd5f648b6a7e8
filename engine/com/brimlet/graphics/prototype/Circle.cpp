/*
 * Draws a solid circle in one of two ways, chosen by Brim::renderMode. With BUFFER set, the
 * setters rebuild a bitmap Image whenever the radius or colour really changes, and render only
 * blits it. Otherwise render draws a vector circle into its layer's sprite every frame, offset by
 * the radius because x, y are the bounding square's corner.
 */
#include "com/brimlet/graphics/prototype/Circle.h"

#include <climits>

#include "com/brimlet/Brim.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "nme/display/Sprite.h"

namespace com::brimlet::graphics::prototype {

using nme::display::BitmapData;
using nme::geom::Point;

BRIM_REFLECT(Circle, "com.brimlet.graphics.prototype.Circle") {
    r.field("image", &Circle::image)
        .property("radius", &Circle::get_radius, &Circle::set_radius, &Circle::_radius)
        .property("color", &Circle::get_color, &Circle::set_color, &Circle::_color)
        .method("render", &Circle::render)
        .method("createImage", &Circle::createImage)
        .constructor<int, int>({0xFFFFFF});
}

// The colour is set before the radius. While _radius is still 0, createImage returns at once, so
// construct(10) builds its 20 by 20 image only once, in set_radius.
void Circle::construct(int radius, int color) {
    Graphic::construct();
    set_color(color);
    set_radius(radius);
}

int Circle::set_color(int value) {
    if (value == _color) return value;
    _color = value;
    createImage();
    return value;
}

int Circle::set_radius(int value) {
    if (value == _radius) return value;
    _radius = value;
    createImage();
    return value;
}

void Circle::createImage() {
    // Outside BUFFER mode, or with a radius of 0 or less, any earlier image is left as it was.
    if (!RenderMode::has(Brim::renderMode, RenderMode::BUFFER()) || _radius <= 0) return;
    // The shared sprite keeps the circle (and its open fill) until its next user clears it.
    auto graphics = Brim::sprite->get_graphics();
    graphics->clear();
    graphics->beginFill(_color, 1);
    graphics->drawCircle(_radius, _radius, _radius);
    // A radius past half the largest side is refused by the bitmap with its size error.
    int side = _radius > INT_MAX / 2 ? INT_MAX : 2 * _radius;
    auto bitmap = Brim::createBitmap(side, side, true);
    bitmap->draw(Brim::sprite);
    image = rt::make<Image>(rt::Dynamic(bitmap));
}

void Circle::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    if (RenderMode::has(Brim::renderMode, RenderMode::BUFFER())) {
        if (image) image->render(target, point, camera);
        return;
    }
    const Point& p = point ? *point : *Brim::zero;
    const Point& c = camera ? *camera : *Brim::zero;
    // drawCircle takes the centre, so the radius is added to the corner: x = 5 and radius 10, with
    // no point or camera, give a centre at 15.
    _point->x = p.x + x - c.x * scrollX + _radius;
    _point->y = p.y + y - c.y * scrollY + _radius;
    auto graphics = atlas::AtlasData::getSpriteByLayer(layer)->get_graphics();
    graphics->beginFill(_color, 1);
    graphics->drawCircle(_point->x, _point->y, _radius);
}

}  // namespace com::brimlet::graphics::prototype
