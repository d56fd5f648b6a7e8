/*
 * Keeps an integer rectangle, offset from its parent entity, as that entity's box, and tests it
 * against other masks as an axis-aligned overlap. Each setter goes through store, then changed: a
 * member of a list hands the work to the list, and a lone mask writes its rectangle onto the
 * parent. Reflection exposes the four values both as properties and as raw fields, and builds with
 * defaults of width 1, height 1 and offset 0, 0.
 */
#include "com/brimlet/masks/Hitbox.h"

#include "com/brimlet/Entity.h"
#include "com/brimlet/masks/Masklist.h"

namespace com::brimlet::masks {

BRIM_REFLECT(Hitbox, "com.brimlet.masks.Hitbox") {
    r.property("height", &Hitbox::get_height, &Hitbox::set_height)
        .property("width", &Hitbox::get_width, &Hitbox::set_width)
        .property("y", &Hitbox::get_y, &Hitbox::set_y)
        .property("x", &Hitbox::get_x, &Hitbox::set_x)
        .field("_y", &Hitbox::_y)
        .field("_x", &Hitbox::_x)
        .field("_height", &Hitbox::_height)
        .field("_width", &Hitbox::_width)
        .method("collideHitbox", &Hitbox::collideHitbox)
        .constructor<int, int, int, int>({1, 1, 0, 0});
}

void Hitbox::construct(int width, int height, int x, int y) {
    Mask::construct();
    _width = width;
    _height = height;
    _x = x;
    _y = y;
}

const Mask::CheckTable& Hitbox::classChecks() const { return tableOf<&Hitbox::fileChecks>(); }

void Hitbox::fileChecks(CheckTable& table) {
    Mask::fileChecks(table);
    table["com.brimlet.masks.Hitbox"] = check(&Hitbox::collideHitbox);
}

void Hitbox::update() {
    if (!parent) return;
    // The origin is the negated offset, so an offset of (3, 4) gives originX -3, and the box's
    // left edge x - originX lands at x + 3, which is the left edge collideMask reads.
    parent->originX = -_x;
    parent->originY = -_y;
    parent->width = _width;
    parent->height = _height;
    if (list) list->update();
}

// Inside a list only the list updates, so the entity's box becomes the list's union and not this
// member's own rectangle.
void Hitbox::changed() {
    if (list) list->update();
    else if (parent) update();
}

int Hitbox::store(int& field, int value) {
    // An unchanged value returns at once, so repeated sets cause no update.
    if (value == field) return value;
    field = value;
    changed();
    return field;
}

int Hitbox::set_x(int value) { return store(_x, value); }
int Hitbox::set_y(int value) { return store(_y, value); }
int Hitbox::set_width(int value) { return store(_width, value); }
int Hitbox::set_height(int value) { return store(_height, value); }

bool Hitbox::collideHitbox(const rt::Ref<Hitbox>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& p = *parent;
    const Entity& q = *other->parent;
    const Rect o = rectOf(*other);
    // The comparisons are strict, so touching boxes do not collide: a box at x 0 with width 10 and
    // another at x 10 gives 10 > 10, which is false.
    return p.x + _x + _width > q.x + o.x && p.y + _y + _height > q.y + o.y && p.x + _x < q.x + o.x + o.width &&
           p.y + _y < q.y + o.y + o.height;
}

bool Hitbox::collideMask(const rt::Ref<Mask>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& p = *parent;
    const Entity& q = *other->parent;
    // The other side is its entity's box and not its mask's own rectangle.
    const double left = q.x - q.originX, top = q.y - q.originY;
    return p.x + _x + _width > left && p.y + _y + _height > top && p.x + _x < left + q.width &&
           p.y + _y < top + q.height;
}

}  // namespace com::brimlet::masks
