#include "com/brimlet/masks/Polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/math/Projection.h"
#include "com/brimlet/math/Vector.h"
#include "nme/geom/Point.h"
#include "rt/Numbers.h"

namespace com::brimlet::masks {

using math::Projection;
using math::Vector;
using nme::geom::Point;

BRIM_STATE_START(Polygon, 100) {
    return {rt::make<Vector>(0.0, 0.0), rt::make<Projection>(), rt::make<Projection>(), rt::make<Vector>(0.0, 1.0),
            rt::make<Vector>(1.0, 0.0)};
}

BRIM_REFLECT(Polygon, "com.brimlet.masks.Polygon") {
    // The shared scratch objects, and the points and angle the axes and bounds follow, are
    // read-only by name: the points and angle properties are the way in.
    r.staticField("_axis", &Polygon::_axis, rt::readOnly)
        .staticField("firstProj", &Polygon::firstProj, rt::readOnly)
        .staticField("secondProj", &Polygon::secondProj, rt::readOnly)
        .staticField("vertical", &Polygon::vertical, rt::readOnly)
        .staticField("horizontal", &Polygon::horizontal, rt::readOnly)
        .property("points", &Polygon::get_points, &Polygon::set_points)
        .property("angle", &Polygon::get_angle, &Polygon::set_angle)
        .field("_points", &Polygon::_points, rt::readOnly)
        .field("_axes", &Polygon::_axes)
        .field("_angle", &Polygon::_angle, rt::readOnly)
        .field("origin", &Polygon::origin)
        .method("updateAxes", &Polygon::updateAxes)
        .method("rotate", &Polygon::rotate)
        .method("collidePolygon", &Polygon::collidePolygon)
        .method("collideCircle", &Polygon::collideCircle)
        .method("collideGrid", &Polygon::collideGrid)
        .method("removeDuplicateAxes", &Polygon::removeDuplicateAxes)
        .method("generateAxes", &Polygon::generateAxes)
        .staticMethod("createPolygon", &Polygon::createPolygon, {3, 100.0, 0.0})
        .staticMethod("createFromArray", &Polygon::createFromArray)
        .constructor<rt::Ref<rt::Array>, rt::Ref<Point>>({rt::Dynamic()});
}

void Polygon::construct(const rt::Ref<rt::Array>& points, const rt::Ref<Point>& pivot) {
    Hitbox::construct();
    _points = points;
    origin = pivot ? pivot : rt::make<Point>();
    _angle = 0;
    generateAxes();
    removeDuplicateAxes();
    update();
}

const Mask::CheckTable& Polygon::classChecks() const { return tableOf<&Polygon::fileChecks>(); }

void Polygon::fileChecks(CheckTable& table) {
    Hitbox::fileChecks(table);
    table["com.brimlet.masks.Hitbox"] = check(&Polygon::collideHitbox);
    table["com.brimlet.masks.Circle"] = check(&Polygon::collideCircle);
    table["com.brimlet.masks.Polygon"] = check(&Polygon::collidePolygon);
    table["com.brimlet.masks.Grid"] = check(&Polygon::collideGrid);
}

Point& Polygon::pointAt(std::size_t i) const {
    Point* p = dynamic_cast<Point*>(_points->get(i).objectPointer());
    if (!p) throw rt::Error("Invalid Cast");
    return *p;
}

// ---- Shape --------------------------------------------------------------------------------------------

void Polygon::generateAxes() {
    _axes.clear();
    const std::size_t n = pointCount();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = pointAt(i);
        const Point& b = pointAt(i + 1 < n ? i + 1 : 0);
        auto axis = rt::make<Vector>(a.y - b.y, -(a.x - b.x));
        axis->normalize(1);
        _axes.push_back(axis);
    }
}

void Polygon::removeDuplicateAxes() {
    // The pairwise pass over the axes, done without its quadratic walk. Pass i compares the axis at
    // position i (the pivot) with every position j in turn and erases j on an exact match, equal or
    // opposite; after an erasure the next position holds the following axis, which that pass then
    // passes over, and an erasure before the pivot moves the pivot on to the axis after it. Only
    // axes of the pivot's direction can match, so each pass visits just those, found through
    // per-direction lists; positions come from a count of the axes still in place.
    const std::size_t n = _axes.size();
    if (n < 2) return;
    const auto none = std::uint32_t(n);

    // Directions: an axis and its opposite share one key; -0 counts as 0. An axis with a NaN
    // matches nothing, itself included, so it gets a direction of its own.
    struct Keyed {
        std::uint64_t x, y;
        std::uint32_t index;
        bool operator<(const Keyed& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : index < o.index; }
    };
    auto bitsOf = [](double d) {
        d += 0.0;
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    std::vector<Keyed> keyed;
    std::vector<std::uint32_t> unmatched;
    keyed.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double x = _axes[i]->x, y = _axes[i]->y;
        if (std::isnan(x) || std::isnan(y)) {
            unmatched.push_back(std::uint32_t(i));
            continue;
        }
        if (x < 0 || (x == 0 && y < 0)) {
            x = -x;
            y = -y;
        }
        keyed.push_back({bitsOf(x), bitsOf(y), std::uint32_t(i)});
    }
    std::sort(keyed.begin(), keyed.end());
    auto sameDirection = [&](std::size_t k) { return keyed[k].x == keyed[k - 1].x && keyed[k].y == keyed[k - 1].y; };
    bool shared = false;
    for (std::size_t k = 1; k < keyed.size() && !shared; ++k) shared = sameDirection(k);
    if (!shared) return;

    // members: the axes grouped by direction, ascending within each; direction d holds the slots
    // first[d] to first[d + 1].
    std::vector<std::uint32_t> members, first, direction(n), slot(n);
    members.reserve(n);
    auto join = [&](std::uint32_t axis, bool sameAsLast) {
        if (!sameAsLast) first.push_back(std::uint32_t(members.size()));
        direction[axis] = std::uint32_t(first.size() - 1);
        slot[axis] = std::uint32_t(members.size());
        members.push_back(axis);
    };
    for (std::size_t k = 0; k < keyed.size(); ++k) join(keyed[k].index, k > 0 && sameDirection(k));
    for (std::uint32_t axis : unmatched) join(axis, false);
    first.push_back(std::uint32_t(members.size()));

    // An erased slot links to the slot after it, so a walk of a direction steps over it.
    std::vector<std::uint32_t> skip(members.size() + 1);
    for (std::size_t k = 0; k < skip.size(); ++k) skip[k] = std::uint32_t(k);
    auto live = [&](std::uint32_t k) {
        std::uint32_t r = k;
        while (skip[r] != r) r = skip[r];
        while (skip[k] != r) k = std::exchange(skip[k], r);
        return r;
    };
    // The axes in place, linked in order, and counted for the position of the pivot.
    std::vector<std::uint32_t> next(n);
    for (std::size_t i = 0; i < n; ++i) next[i] = std::uint32_t(i + 1);
    std::vector<std::uint32_t> prev(n);
    for (std::size_t i = 0; i < n; ++i) prev[i] = i ? std::uint32_t(i - 1) : none;
    std::vector<std::int32_t> counts(n + 1, 0);  // a Fenwick tree over the axes in place
    for (std::size_t i = 1; i <= n; ++i) {
        counts[i] += 1;
        if (const std::size_t up = i + (i & (~i + 1)); up <= n) counts[up] += counts[i];
    }
    std::size_t top = 1;
    while (top * 2 <= n) top *= 2;
    auto atPosition = [&](std::size_t position) {
        std::size_t at = 0;
        std::int64_t left = std::int64_t(position) + 1;
        for (std::size_t step = top; step; step /= 2)
            if (at + step <= n && counts[at + step] < left) left -= counts[at += step];
        return std::uint32_t(at);
    };
    std::vector<bool> erased(n, false);
    auto erase = [&](std::uint32_t axis) {
        erased[axis] = true;
        for (std::size_t i = axis + 1; i <= n; i += i & (~i + 1)) counts[i] -= 1;
        if (prev[axis] != none) next[prev[axis]] = next[axis];
        if (next[axis] != none) prev[next[axis]] = prev[axis];
        skip[slot[axis]] = slot[axis] + 1;
    };

    std::size_t remaining = n;
    for (std::size_t i = 0; i < remaining; ++i) {
        std::uint32_t pivot = atPosition(i);
        std::uint32_t d = direction[pivot];
        std::uint32_t from = 0;  // the next axis the pass looks at, or one after
        while (first[d + 1] - first[d] > 1) {
            const auto begin = members.begin() + first[d], end = members.begin() + first[d + 1];
            const std::uint32_t k = live(std::uint32_t(std::lower_bound(begin, end, from) - members.begin()));
            if (k >= first[d + 1]) break;
            const std::uint32_t axis = members[k];
            if (axis == pivot) {
                from = axis + 1;
                continue;
            }
            const std::uint32_t after = next[axis];
            erase(axis);
            --remaining;
            if (axis < pivot) {
                pivot = next[pivot];
                if (pivot == none) break;
                d = direction[pivot];
            }
            from = after == none ? none : after + 1;
        }
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!erased[i]) _axes[kept++] = std::move(_axes[i]);
    _axes.resize(kept);
}

void Polygon::updateAxes() {
    generateAxes();
    removeDuplicateAxes();
    update();
}

void Polygon::project(const rt::Ref<Vector>& axis, const rt::Ref<Projection>& projection) {
    if (!axis || !projection) return;
    const std::size_t n = pointCount();
    // Without points there is nothing to project: an empty interval at the entity's position.
    double min = 0, max = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = pointAt(i);
        const double d = axis->x * p.x + axis->y * p.y;
        if (i == 0) min = max = d;
        else if (d < min) min = d;
        else if (d > max) max = d;
    }
    projection->min = min;
    projection->max = max;
}

void Polygon::update() {
    const rt::Ref<Projection> first = firstProj, second = secondProj;
    project(horizontal, first);
    _x = rt::toInt(std::ceil(first->min));
    _width = rt::toInt(std::ceil(first->max - first->min));
    project(vertical, second);
    _y = rt::toInt(std::ceil(second->min));
    _height = rt::toInt(std::ceil(second->max - second->min));
    if (parent) {
        parent->width = _width;
        parent->height = _height;
        parent->originX = rt::toInt((_width - first->max - first->min) * 0.5);
        parent->originY = rt::toInt((_height - second->max - second->min) * 0.5);
    }
    if (list) list->update();
}

rt::Ref<rt::Array> Polygon::set_points(const rt::Ref<rt::Array>& value) {
    if (value == _points) return value;
    _points = value;
    if (parent || list) updateAxes();
    return _points;
}

double Polygon::set_angle(double value) {
    if (value == _angle) return value;
    rotate(_angle - value);
    if (parent || list) update();
    _angle = value;
    return _angle;
}

void Polygon::rotate(double angle) {
    const double r = angle * std::numbers::pi / 180;
    const double pivotX = origin ? origin->x : 0, pivotY = origin ? origin->y : 0;
    for (std::size_t i = 0, n = pointCount(); i < n; ++i) {
        Point& p = pointAt(i);
        const double dx = p.x - pivotX, dy = p.y - pivotY;
        const double d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
        p.x = pivotX + std::cos(a + r) * d;
        p.y = pivotY + std::sin(a + r) * d;
    }
    for (const auto& axis : _axes) {
        const double a = std::atan2(axis->y, axis->x);
        axis->x = std::cos(a + r);
        axis->y = std::sin(a + r);
    }
    _angle -= angle;
}

// ---- Collision ----------------------------------------------------------------------------------------

bool Polygon::separates(const rt::Ref<Vector>& axis, Mask& other, double offsetX, double offsetY) {
    const rt::Ref<Projection>& first = firstProj;
    const rt::Ref<Projection>& second = secondProj;
    project(axis, first);
    other.project(axis, second);
    const double offset = axis->x * offsetX + axis->y * offsetY;
    first->min += offset;
    first->max += offset;
    // Touching intervals are not separated.
    return second->max < first->min || second->min > first->max;
}

bool Polygon::collideMask(const rt::Ref<Mask>& other) {
    if (!other) return false;
    requireParents(*other);
    if (pointCount() == 0) return false;
    const double offsetX = parent->x - other->parent->x, offsetY = parent->y - other->parent->y;
    if (separates(vertical, *other, offsetX, offsetY) || separates(horizontal, *other, offsetX, offsetY)) return false;
    for (std::size_t i = 0; i < _axes.size(); ++i)
        if (separates(_axes[i], *other, offsetX, offsetY)) return false;
    return true;
}

bool Polygon::collideHitbox(const rt::Ref<Hitbox>& other) { return collideMask(other); }

bool Polygon::collidePolygon(const rt::Ref<Polygon>& other) {
    if (!other) return false;
    requireParents(*other);
    if (pointCount() == 0 || other->pointCount() == 0) return false;
    const double offsetX = parent->x - other->parent->x, offsetY = parent->y - other->parent->y;
    for (std::size_t i = 0; i < _axes.size(); ++i)
        if (separates(_axes[i], *other, offsetX, offsetY)) return false;
    for (std::size_t i = 0; i < other->_axes.size(); ++i)
        if (separates(other->_axes[i], *other, offsetX, offsetY)) return false;
    return true;
}

bool Polygon::collideCircle(const rt::Ref<Circle>& other) {
    if (!other) return false;
    requireParents(*other);
    const std::size_t n = pointCount();
    if (n == 0) return false;
    // The circle is taken as centred at its entity's position plus (r, r).
    const double r = other->get_radius();
    const double x = parent->x, y = parent->y;
    const double centreX = other->parent->x + r, centreY = other->parent->y + r;
    double closest = Brim::get_NUMBER_MAX_VALUE();
    const Point* vertex = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = pointAt(i);
        const double dx = x + p.x - centreX, dy = y + p.y - centreY;
        const double d = dx * dx + dy * dy;
        if (d < closest) {
            closest = d;
            vertex = &p;
        }
    }
    if (!vertex) vertex = &pointAt(0);
    // From the closest vertex to the centre: the one axis besides the edges' normals that can
    // separate a circle lying beyond a vertex.
    _axis->x = x + vertex->x - centreX;
    _axis->y = y + vertex->y - centreY;
    _axis->normalize(1);
    const double offsetX = x - centreX, offsetY = y - centreY;
    if (separates(_axis, *other, offsetX, offsetY)) return false;
    for (std::size_t i = 0; i < _axes.size(); ++i)
        if (separates(_axes[i], *other, offsetX, offsetY)) return false;
    return true;
}

bool Polygon::collideGrid(const rt::Ref<Grid>& other) {
    if (!other) return false;
    requireParents(*other);
    const std::size_t n = pointCount();
    const double tw = other->get_tileWidth(), th = other->get_tileHeight();
    const double x = parent->x, y = parent->y;
    // The grid is taken to lie at the scene's origin.
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = pointAt(i);
        const Point& b = pointAt(i + 1 < n ? i + 1 : 0);
        const double x1 = (x + a.x) / tw, y1 = (y + a.y) / th, x2 = (x + b.x) / tw, y2 = (y + b.y) / th;
        if (x1 == x2) continue;
        const double m = (y2 - y1) / (x2 - x1), c = y1 - m * x1;
        const double low = std::min(x1, x2), high = std::max(x1, x2);
        if (!std::isfinite(low) || !std::isfinite(high)) continue;
        // One sample per column, at low + k for whole k, walked only where a column of the grid
        // can be: columns that truncate to below 0 or from `columns` on read as empty.
        const double whole = std::floor(low), fraction = low - whole;
        const double end = std::min(high, double(other->columns));
        for (double k = std::max(whole, -1.0); k + fraction < end; k += 1) {
            const double sx = k + fraction, sy = m * sx + c;
            if (std::isnan(sy) || sy <= -1 || sy >= double(other->rows)) continue;
            if (other->cellAt(int(sx), int(sy))) return true;
        }
    }
    return false;
}

// ---- Factories ----------------------------------------------------------------------------------------

rt::Ref<Polygon> Polygon::createPolygon(int sides, double radius, double angle) {
    if (sides < 3) throw rt::Error("The polygon needs at least 3 sides");
    if (sides > MAX_SIDES)
        throw rt::Error("The polygon has too many sides: " + std::to_string(sides) + " (at most " +
                        std::to_string(MAX_SIDES) + ")");
    const double step = 2 * std::numbers::pi / sides;
    auto points = rt::make<rt::Array>();
    for (int i = 0; i < sides; ++i)
        points->push(rt::Dynamic(rt::make<Point>(std::cos(i * step) * radius, std::sin(i * step) * radius)));
    auto polygon = rt::make<Polygon>(points);
    polygon->set_angle(angle);
    return polygon;
}

rt::Ref<Polygon> Polygon::createFromArray(const rt::Ref<rt::Array>& numbers) {
    auto points = rt::make<rt::Array>();
    const std::size_t n = numbers ? numbers->size() : 0;
    for (std::size_t i = 0; i < n; i += 2) {
        const double y = numbers->get(i).asFloat();
        const double x = i + 1 < n ? numbers->get(i + 1).asFloat() : 0;
        points->push(rt::Dynamic(rt::make<Point>(x, y)));
    }
    return rt::make<Polygon>(points);
}

}  // namespace com::brimlet::masks
