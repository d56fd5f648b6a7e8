/*
 * Collision mask for a circle of integer radius. _x and _y hold the centre relative to the parent
 * entity, while get_x and get_y give back the bounding square's corner. set_radius keeps the
 * squared radius and the box size in step, saturating at the Int limits. The check table sends
 * masks, hitboxes, circles and grids to tests that are worked in doubles from the centre.
 */
#include "com/brimlet/masks/Circle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/math/Projection.h"
#include "nme/display/Graphics.h"
#include "nme/geom/Point.h"

namespace com::brimlet::masks {

BRIM_REFLECT(Circle, "com.brimlet.masks.Circle") {
    // Kept in step with each other and the box by set_radius: the radius property is the way in.
    r.field("_squaredRadius", &Circle::_squaredRadius, rt::readOnly)
        .field("_radius", &Circle::_radius, rt::readOnly)
        .property("radius", &Circle::get_radius, &Circle::set_radius)
        .method("collideGrid", &Circle::collideGrid)
        .method("collideCircle", &Circle::collideCircle)
        .constructor<int, int, int>({1, 0, 0});
}

namespace {
// Int arithmetic that saturates instead of overflowing, for radii near the Int limits.
int saturate(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
}  // namespace

// The centre is the corner plus the radius, summed in 64 bits and saturated: construct(10, 5, 5)
// stores (15, 15), and get_x() gives back 5.
void Circle::construct(int radius, int x, int y) {
    Hitbox::construct();
    set_radius(radius);
    _y = saturate(static_cast<long long>(y) + radius);
    _x = saturate(static_cast<long long>(x) + radius);
}

const Mask::CheckTable& Circle::classChecks() const { return tableOf<&Circle::fileChecks>(); }

// Hitbox's entries go in first, so the four keys below replace any it set.
void Circle::fileChecks(CheckTable& table) {
    Hitbox::fileChecks(table);
    table["com.brimlet.Mask"] = check(&Circle::collideMask);
    table["com.brimlet.masks.Circle"] = check(&Circle::collideCircle);
    table["com.brimlet.masks.Hitbox"] = check(&Circle::collideHitbox);
    table["com.brimlet.masks.Grid"] = check(&Circle::collideGrid);
}

int Circle::set_radius(int value) {
    if (value == _radius) return value;
    _radius = value;
    // A radius of 50000 squares to 2.5e9, past INT_MAX, so the stored square saturates there.
    _squaredRadius = saturate(static_cast<long long>(value) * value);
    set_width(saturate(2LL * value));
    set_height(saturate(2LL * value));
    changed();
    return _radius;
}

void Circle::update() {
    if (!parent) return;
    // The origin makes the entity's box the bounding square, read as x - originX: radius 10 with
    // centre _x 15 gives originX -5, so the box starts 5 to the right of the entity.
    parent->originX = saturate(static_cast<long long>(_radius) - _x);
    parent->originY = saturate(static_cast<long long>(_radius) - _y);
    parent->width = parent->height = saturate(2LL * _radius);
    if (list) list->update();
}

void Circle::project(const rt::Ref<math::Vector>&, const rt::Ref<math::Projection>& projection) {
    if (!projection) return;
    // The range is the same on every axis, so the axis is ignored and the range is taken relative
    // to the centre.
    projection->min = -_radius;
    projection->max = _radius;
}

void Circle::debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY) {
    if (!graphics || !parent) return;
    const double cameraX = Brim::camera ? Brim::camera->x : 0, cameraY = Brim::camera ? Brim::camera->y : 0;
    graphics->drawCircle((parent->x + _x - cameraX) * scaleX, (parent->y + _y - cameraY) * scaleY, _radius * scaleX);
}

bool Circle::collideBox(double left, double top, double width, double height) const {
    const double r = _radius;
    const double hw = width * 0.5, hh = height * 0.5;
    const double dx = std::abs(parent->x + _x - (left + hw)), dy = std::abs(parent->y + _y - (top + hh));
    if (dx > hw + r || dy > hh + r) return false;
    // The corner test is reached only when both offsets exceed the half sizes. Box (0, 0, 10, 10)
    // with world centre (14, 14) and radius 5 gives dx = dy = 9, and 4² + 4² = 32 > 25, so it
    // misses.
    if (dx <= hw || dy <= hh) return true;
    return (dx - hw) * (dx - hw) + (dy - hh) * (dy - hh) <= _squaredRadius;
}

bool Circle::collideMask(const rt::Ref<Mask>& other) {
    if (!other) return false;
    requireParents(*other);
    // The other box is taken at its entity's position, its origin left out.
    const Entity& q = *other->parent;
    return collideBox(q.x, q.y, q.width, q.height);
}

bool Circle::collideHitbox(const rt::Ref<Hitbox>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& q = *other->parent;
    return collideBox(q.x + other->get_x(), q.y + other->get_y(), other->get_width(), other->get_height());
}

bool Circle::collideCircle(const rt::Ref<Circle>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& p = *parent;
    const Entity& q = *other->parent;
    // Touching does not count here, unlike collideBox: radii 3 and 4 with centres 7 apart give 49
    // > 49, which is false.
    const double dx = p.x + _x - (q.x + other->_x), dy = p.y + _y - (q.y + other->_y);
    const double reach = double(_radius) + other->_radius;
    return reach * reach > dx * dx + dy * dy;
}

bool Circle::collideGrid(const rt::Ref<Grid>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& q = *other->parent;
    const double rx = parent->x + _x - (q.x + other->get_x()), ry = parent->y + _y - (q.y + other->get_y());
    const double tw = other->get_tileWidth(), th = other->get_tileHeight(), r = _radius;
    // The bounding square's cells, clamped to the grid before any is visited.
    const double firstColumn = std::max(0.0, std::floor((rx - r) / tw));
    const double firstRow = std::max(0.0, std::floor((ry - r) / th));
    const double columnEnd = std::min(double(other->columns), std::ceil((rx + r) / tw));
    const double rowEnd = std::min(double(other->rows), std::ceil((ry + r) / th));
    // The negated comparisons also reject NaN bounds. Past this check both ranges lie inside the
    // grid, so the int conversions below stay in range.
    if (!(firstColumn < columnEnd) || !(firstRow < rowEnd)) return false;
    for (int column = int(firstColumn); column < int(columnEnd); ++column)
        for (int row = int(firstRow); row < int(rowEnd); ++row)
            if (other->cellAt(column, row)) return true;
    return false;
}

}  // namespace com::brimlet::masks
