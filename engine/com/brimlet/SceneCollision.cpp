// Scene: collision and nearest-entity queries over one collision type, and squared distances.

#include <cmath>
#include <limits>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Numbers.h"

namespace com::brimlet {

// ---- Collision queries -----------------------------------------------------------------------------

rt::Ref<Entity> Scene::collideRect(const std::string& type, double rectX, double rectY, double rectWidth,
                                   double rectHeight) {
    // This returns the first entity in type-list order whose hitbox, placed at its own position,
    // overlaps the rectangle. Layer plays no part in choosing it.
    for (Entity* e = firstOfType(type); e; e = e->_typeNext)
        if (e->collideRect(e->x, e->y, rectX, rectY, rectWidth, rectHeight)) return rt::Ref<Entity>(e);
    return nullptr;
}

// Among all hits this keeps the one with the smallest _layer. The comparison is strict, so a tie
// keeps the earlier entity in the type list.
rt::Ref<Entity> Scene::collidePoint(const std::string& type, double pointX, double pointY) {
    Entity* found = nullptr;
    for (Entity* e = firstOfType(type); e; e = e->_typeNext)
        if (e->collidePoint(e->x, e->y, pointX, pointY) && (!found || e->_layer < found->_layer)) found = e;
    return rt::Ref<Entity>(found);
}

// The segment is sampled every s pixels along its longer axis. lastFree receives the last free
// sample before a hit, or (x2, y2) when nothing is hit.
rt::Ref<Entity> Scene::collideLine(const std::string& type, int x1, int y1, int x2, int y2, int spacing,
                                   const rt::Ref<nme::geom::Point>& lastFree) {
    // A spacing below 1 becomes 1, so the loops always advance.
    const int s = spacing < 1 ? 1 : spacing;
    // In double: the squared length of a long segment does not fit in 32 bits.
    double dx = double(x2) - x1, dy = double(y2) - y1;
    // This handles a segment shorter than one step. Because coordinates are ints, a segment that
    // is not zero length is at least 1 long, so the spacing-1 retry below never comes back into
    // this branch. For example, (0,0) to (3,4) has length 5; with spacing 8 it restarts at spacing
    // 1.
    if (std::sqrt(dx * dx + dy * dy) < s) {
        if (!lastFree) return collidePoint(type, x1, y1);
        if (x1 == x2 && y1 == y2) {
            lastFree->x = x2;
            lastFree->y = y2;
            return collidePoint(type, x2, y2);
        }
        return collideLine(type, x1, y1, x2, y2, 1, lastFree);
    }
    double ax = std::fabs(dx), ay = std::fabs(dy);
    double stepX = x1 < x2 ? s : -s, stepY = y1 < y2 ? s : -s;
    double x = x1, y = y1;
    // A hit: with lastFree at a coarse spacing, walk again pixel by pixel from the sample before.
    auto hit = [&](const rt::Ref<Entity>& e) -> rt::Ref<Entity> {
        if (!lastFree) return e;
        if (s < 2) {
            lastFree->x = x - stepX;
            lastFree->y = y - stepY;
            return e;
        }
        return collideLine(type, rt::toInt(x - stepX), rt::toInt(y - stepY), x2, y2, 1, lastFree);
    };
    // The minor step is scaled by the axis ratio. For example, dx 10, dy 5 and s 2 give stepX 2
    // and stepY 2*5/10 = 1.
    if (ay < ax) {
        stepY = stepY * ay / ax;
        // The loop ends once x reaches or passes x2, so the end point itself is not sampled here.
        while (stepX > 0 ? x < x2 : x > x2) {
            if (auto e = collidePoint(type, x, y)) return hit(e);
            x += stepX;
            y += stepY;
        }
    } else {
        stepX = stepX * ax / ay;
        while (stepY > 0 ? y < y2 : y > y2) {
            if (auto e = collidePoint(type, x, y)) return hit(e);
            y += stepY;
            x += stepX;
        }
    }
    // A coarse walk can step past the end point, so it is tested separately. A hit there is
    // refined from the last free sample, x - stepX.
    if (s > 1) {
        if (!lastFree) return collidePoint(type, x2, y2);
        if (collidePoint(type, x2, y2))
            return collideLine(type, rt::toInt(x - stepX), rt::toInt(y - stepY), x2, y2, 1, lastFree);
    }
    if (lastFree) {
        lastFree->x = x2;
        lastFree->y = y2;
    }
    return nullptr;
}

void Scene::collideRectInto(const std::string& type, double rectX, double rectY, double rectWidth,
                            double rectHeight, const rt::Ref<rt::Array>& results) {
    // With a null array nothing is pushed. Results are appended, never cleared.
    if (!results) return;
    for (Entity* e = firstOfType(type); e; e = e->_typeNext)
        if (e->collideRect(e->x, e->y, rectX, rectY, rectWidth, rectHeight)) results->push(rt::Dynamic(e));
}

void Scene::collidePointInto(const std::string& type, double pointX, double pointY,
                             const rt::Ref<rt::Array>& results) {
    if (!results) return;
    for (Entity* e = firstOfType(type); e; e = e->_typeNext)
        if (e->collidePoint(e->x, e->y, pointX, pointY)) results->push(rt::Dynamic(e));
}

void Scene::collideCircleInto(const std::string& type, double centerX, double centerY, double radius,
                              const rt::Ref<rt::Array>& results) {
    if (!results) return;
    // Squared values are compared, so no square root is taken; radius 3 gives r2 9. Only the
    // entity's position is measured, not its hitbox, and a distance of exactly the radius is
    // excluded.
    double r2 = radius * radius;
    for (Entity* e = firstOfType(type); e; e = e->_typeNext)
        if (squarePoints(e->x, e->y, centerX, centerY) < r2) results->push(rt::Dynamic(e));
}

// ---- Nearest queries -------------------------------------------------------------------------------

template <class F>
rt::Ref<Entity> Scene::nearestOfType(const std::string& type, F distance) const {
    // A candidate is chosen only when strictly closer, so the first of equal distances wins. An
    // infinite score is never less than best, so such entities are never chosen.
    double best = Brim::get_NUMBER_MAX_VALUE();
    Entity* found = nullptr;
    for (Entity* n = firstOfType(type); n; n = n->_typeNext) {
        double d = distance(*n);
        if (d < best) {
            best = d;
            found = n;
        }
    }
    return rt::Ref<Entity>(found);
}

rt::Ref<Entity> Scene::nearestToRect(const std::string& type, double rectX, double rectY, double rectWidth,
                                     double rectHeight) {
    return nearestOfType(type, [&](const Entity& n) {
        // Each candidate's hitbox is its position minus its origin, with its width and height.
        return squareRects(rectX, rectY, rectWidth, rectHeight, n.x - n.originX, n.y - n.originY, n.width, n.height);
    });
}

rt::Ref<Entity> Scene::nearestToEntity(const std::string& type, const rt::Ref<Entity>& e, bool byHitbox) {
    if (!e) return nullptr;
    // With byHitbox the two hitboxes are compared. Otherwise e's hitbox corner is measured to each
    // candidate's position.
    if (byHitbox) return nearestToRect(type, e->x - e->originX, e->y - e->originY, e->width, e->height);
    double bx = e->x - e->originX, by = e->y - e->originY;
    return nearestOfType(type, [&](const Entity& n) { return squarePoints(bx, by, n.x, n.y); });
}

rt::Ref<Entity> Scene::nearestToClass(const std::string& type, const rt::Ref<Entity>& e,
                                      const rt::ClassInfo& classObject, bool byHitbox) {
    if (!e) return nullptr;
    if (byHitbox) return nearestToRect(type, e->x - e->originX, e->y - e->originY, e->width, e->height);
    // Candidates that are not instances of classObject score infinity and are never chosen, so the
    // result is null when none qualify.
    double bx = e->x - e->originX, by = e->y - e->originY;
    double inf = std::numeric_limits<double>::infinity();
    return nearestOfType(type, [&](const Entity& n) {
        return n.isInstanceOf(classObject) ? squarePoints(bx, by, n.x, n.y) : inf;
    });
}

rt::Ref<Entity> Scene::nearestToClassNamed(const std::string& type, const rt::Ref<Entity>& e,
                                           const std::string& className, bool byHitbox) {
    const rt::ClassInfo* cls = rt::findClass(className);
    // An unknown class name yields null.
    return cls ? nearestToClass(type, e, *cls, byHitbox) : nullptr;
}

rt::Ref<Entity> Scene::nearestToPoint(const std::string& type, double pointX, double pointY, bool byHitbox) {
    // With byHitbox the point is measured to each hitbox. Otherwise it is measured to each
    // position.
    if (byHitbox)
        return nearestOfType(type, [&](const Entity& n) {
            return squarePointRect(pointX, pointY, n.x - n.originX, n.y - n.originY, n.width, n.height);
        });
    return nearestOfType(type, [&](const Entity& n) { return squarePoints(pointX, pointY, n.x, n.y); });
}

double Scene::squareRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
    // Overlap uses open edges, so rectangles that only touch are not overlapping, though their gap
    // is then 0.
    bool overlapX = x1 < x2 + w2 && x2 < x1 + w1;
    bool overlapY = y1 < y2 + h2 && y2 < y1 + h1;
    if (overlapX && overlapY) return 0;
    // A gap may come out negative, which squaring removes. For example, (0,0,10,10) against
    // (13,14,5,5) gives gapX -3 and gapY -4, so the result is 25.
    double gapX = x1 > x2 ? x1 - (x2 + w2) : x1 + w1 - x2;
    double gapY = y1 > y2 ? y1 - (y2 + h2) : y1 + h1 - y2;
    if (overlapX) return gapY * gapY;
    if (overlapY) return gapX * gapX;
    return gapX * gapX + gapY * gapY;
}

double Scene::squarePointRect(double px, double py, double rx, double ry, double rw, double rh) {
    // Edges are closed, so a point on the border counts as inside.
    bool withinX = rx <= px && px <= rx + rw;
    bool withinY = ry <= py && py <= ry + rh;
    if (withinX && withinY) return 0;
    // For example, point (15,2) against rect (0,0,10,10) is within Y, with gapX 15 - 10 = 5,
    // giving 25.
    double gapX = px > rx ? px - (rx + rw) : rx - px;
    double gapY = py > ry ? py - (ry + rh) : ry - py;
    if (withinX) return gapY * gapY;
    if (withinY) return gapX * gapX;
    return gapX * gapX + gapY * gapY;
}

double Scene::squarePoints(double x1, double y1, double x2, double y2) {
    // Callers only compare these values, so squared distance is enough.
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

}  // namespace com::brimlet
