/*
 * Uses a bitmap as a mask, with a box the size of the bitmap at an integer offset from the parent.
 * At construction it takes the bitmap, or loads it when given an asset id, and keeps references to
 * Brim's shared rect and points. Each collision test fills those with the positions it would
 * compare, then returns false. The check table sends the Mask, Pixelmask and Hitbox names to these
 * tests, which replaces the entry Hitbox filed for its own name.
 */
#include "com/brimlet/masks/Pixelmask.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"

namespace com::brimlet::masks {

BRIM_REFLECT(Pixelmask, "com.brimlet.masks.Pixelmask") {
    r.field("_point2", &Pixelmask::_point2)
        .field("_point", &Pixelmask::_point)
        .field("_rect", &Pixelmask::_rect)
        // The box is the bitmap's size, kept by set_data: the data property is the way in.
        .field("_data", &Pixelmask::_data, rt::readOnly)
        .field("threshold", &Pixelmask::threshold)
        .property("data", &Pixelmask::get_data, &Pixelmask::set_data)
        .method("collidePixelmask", &Pixelmask::collidePixelmask)
        .constructor<rt::Dynamic, int, int>({0, 0});
}

// A bitmap is tried first, and only a string is loaded by id. Any other source, or a load that
// fails, raises the error before any field is set.
void Pixelmask::construct(const rt::Dynamic& source, int x, int y) {
    Hitbox::construct();
    _data = source.as<nme::display::BitmapData>();
    if (!_data && source.isString()) _data = Brim::getBitmap(source);
    if (!_data) throw rt::Error("Invalid Pixelmask source image.");
    threshold = 1;
    _rect = Brim::rect;
    _point = Brim::point;
    _point2 = Brim::point2;
    _width = _data->get_width();
    _height = _data->get_height();
    _x = x;
    _y = y;
}

const Mask::CheckTable& Pixelmask::classChecks() const { return tableOf<&Pixelmask::fileChecks>(); }

void Pixelmask::fileChecks(CheckTable& table) {
    Hitbox::fileChecks(table);
    table["com.brimlet.Mask"] = check(&Pixelmask::collideMask);
    table["com.brimlet.masks.Pixelmask"] = check(&Pixelmask::collidePixelmask);
    table["com.brimlet.masks.Hitbox"] = check(&Pixelmask::collideHitbox);
}

rt::Ref<nme::display::BitmapData> Pixelmask::get_data() const { return _data; }

// A null bitmap is refused before anything changes. The box follows the new bitmap's size, and
// update pushes it to the parent or the list.
rt::Ref<nme::display::BitmapData> Pixelmask::set_data(const rt::Ref<nme::display::BitmapData>& value) {
    if (!value) throw rt::Error("Invalid Pixelmask source image.");
    _data = value;
    _width = value->get_width();
    _height = value->get_height();
    update();
    return _data;
}

void Pixelmask::placeSelf() {
    // This is called only after requireParents. The point is skipped when Brim's scratch point is
    // null.
    if (_point) _point->setTo(parent->x + _x, parent->y + _y);
}

bool Pixelmask::collideMask(const rt::Ref<Mask>& other) {
    if (!other) return false;
    requireParents(*other);
    placeSelf();
    const Entity& q = *other->parent;
    // The rectangle is the other entity's box, with the same left and top that Hitbox::collideMask
    // uses.
    if (_rect) _rect->setTo(q.x - q.originX, q.y - q.originY, q.width, q.height);
    return false;
}

bool Pixelmask::collideHitbox(const rt::Ref<Hitbox>& other) {
    if (!other) return false;
    requireParents(*other);
    placeSelf();
    const Entity& q = *other->parent;
    const Rect box = rectOf(*other);
    // The rectangle is the other hitbox's own offset and size, placed at its entity's position.
    if (_rect) _rect->setTo(q.x + box.x, q.y + box.y, box.width, box.height);
    return false;
}

bool Pixelmask::collidePixelmask(const rt::Ref<Pixelmask>& other) {
    if (!other) return false;
    requireParents(*other);
    placeSelf();
    const Entity& q = *other->parent;
    // `_point2` receives the other mask's corner, while `_point` holds this mask's own corner.
    if (_point2) _point2->setTo(q.x + other->_x, q.y + other->_y);
    return false;
}

}  // namespace com::brimlet::masks
