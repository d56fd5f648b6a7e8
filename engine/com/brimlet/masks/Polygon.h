#pragma once
// A polygon mask, tested with the separating-axis method. It can be rotated about a pivot and
// keeps its entity's box equal to the polygon's bounds.

#include <vector>

#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/math/Projection.h"
#include "com/brimlet/math/Vector.h"
#include "rt/Array.h"

namespace nme::geom {
class Point;
}

namespace com::brimlet::masks {

class Circle;
class Grid;

class Polygon : public Hitbox {
    BRIM_CLASS(Polygon, Hitbox)
public:
    Polygon() = default;
    // `points` holds the vertices (platform points) relative to the entity's position; `origin` is
    // the pivot of rotation, (0, 0) when null.
    void construct(const rt::Ref<rt::Array>& points, const rt::Ref<nme::geom::Point>& origin = nullptr);

private:
    // Scratch objects shared by every polygon test, so the tests allocate nothing and are not
    // re-entrant: engine-wide state in one struct, which the static names below refer into.
    struct State {
        rt::Ref<math::Vector> _axis;
        rt::Ref<math::Projection> firstProj, secondProj;
        rt::Ref<math::Vector> vertical, horizontal;
    };
    BRIM_STATE;
    static inline rt::Ref<math::Vector>& _axis = state._axis;

public:
    static inline rt::Ref<math::Projection>& firstProj = state.firstProj;
    static inline rt::Ref<math::Projection>& secondProj = state.secondProj;
    static inline rt::Ref<math::Vector>& vertical = state.vertical;
    static inline rt::Ref<math::Vector>& horizontal = state.horizontal;

    // Pivot of rotation, relative to the entity.
    rt::Ref<nme::geom::Point> origin;

    void project(const rt::Ref<math::Vector>& axis, const rt::Ref<math::Projection>& projection) override;
    void update() override;
    bool collideMask(const rt::Ref<Mask>& other) override;
    bool collideHitbox(const rt::Ref<Hitbox>& other) override;

    virtual void updateAxes();
    virtual rt::Ref<rt::Array> set_points(const rt::Ref<rt::Array>& value);
    virtual rt::Ref<rt::Array> get_points() const { return _points; }
    virtual double set_angle(double value);
    virtual double get_angle() const { return _angle; }
    // Turns the points and axes by `angle` degrees about the origin (clockwise on screen). The
    // stored angle goes down by as much, so that it keeps describing the shape.
    virtual void rotate(double angle);
    virtual bool collidePolygon(const rt::Ref<Polygon>& other);
    virtual bool collideCircle(const rt::Ref<Circle>& other);
    virtual bool collideGrid(const rt::Ref<Grid>& other);
    virtual void removeDuplicateAxes();
    virtual void generateAxes();

    // The most sides createPolygon makes: each side costs a point and an axis (about 200 bytes), so
    // this keeps a polygon within the memory of the largest bitmap.
    static constexpr int MAX_SIDES = 1 << 20;

    // A regular polygon of `sides` points on a circle of `radius`, then turned to `angle`.
    static rt::Ref<Polygon> createPolygon(int sides = 3, double radius = 100, double angle = 0);
    // Points from numbers taken in pairs, y before x; a missing last number counts as 0.
    static rt::Ref<Polygon> createFromArray(const rt::Ref<rt::Array>& points);

protected:
    const CheckTable& classChecks() const override;
    static void fileChecks(CheckTable& table);

private:
    std::size_t pointCount() const { return _points ? _points->size() : 0; }
    // The vertex at `i`; an element that is not a point raises "Invalid Cast".
    nme::geom::Point& pointAt(std::size_t i) const;
    // Whether `axis` separates this polygon (offset by this entity minus `other`'s) from `other`.
    bool separates(const rt::Ref<math::Vector>& axis, Mask& other, double offsetX, double offsetY);

    rt::Ref<rt::Array> _points;
    std::vector<rt::Ref<math::Vector>> _axes;
    double _angle = 0;
};

}  // namespace com::brimlet::masks
