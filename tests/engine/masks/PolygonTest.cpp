/*
 * Exercises the polygon collision mask through a scene fixture that places masks on entities:
 * contact with other polygons, hitboxes, circles, grids and mask lists, plus rotation, building
 * from points or numbers, and behaviour when empty. Helpers build squares, read points back in
 * order and reach the private axes array by reflection. A reference pairwise pass over edge
 * normals runs beside the polygon's own duplicate-axis removal, on fixed degenerate shapes and
 * seeded random walks, and the two results must match object for object and in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MaskTestSupport.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/masks/Polygon.h"
#include "com/brimlet/math/Projection.h"
#include "com/brimlet/math/Vector.h"

namespace {

using com::brimlet::Entity;
using com::brimlet::masks::Circle;
using com::brimlet::masks::Grid;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Masklist;
using com::brimlet::masks::Polygon;
using com::brimlet::math::Projection;
using com::brimlet::math::Vector;

class PolygonTest : public masktest::MaskSceneTest {
protected:
    // Corners go in the order origin, right, far corner, down, so a square placed at (x, y) spans
    // x..x+size and y..y+size.
    static rt::Ref<Polygon> square(double size) {
        return rt::make<Polygon>(masktest::points({{0, 0}, {size, 0}, {size, size}, {0, size}}));
    }
    static std::vector<std::pair<double, double>> pointsOf(const Polygon& p) {
        std::vector<std::pair<double, double>> out;
        // Points come back in the polygon's stored order, so rotation and parsing tests can check
        // them position by position.
        for (const auto& item : p.get_points()->values()) {
            auto q = item.as<nme::geom::Point>();
            out.emplace_back(q->x, q->y);
        }
        return out;
    }
    static void expectPoints(const Polygon& p, const std::vector<std::pair<double, double>>& expected) {
        auto actual = pointsOf(p);
        // An assert rather than an expect, because the loop below indexes both vectors by the
        // actual size; the tolerance absorbs trigonometric rounding after turns.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << i;
        }
    }
    static std::size_t axisCount(const rt::Ref<Polygon>& p) {
        // The axes are not public, so the count is read from the reflected "_axes" array.
        return std::size_t(rt::getField(p, "_axes").as<rt::Array>()->get_length());
    }
};

TEST_F(PolygonTest, TouchingCountsAndOneUnitApartDoesNot) {
    auto a = square(10), b = square(10);
    place(a, 0, 0);
    // The squares span 0..10 and 10..20 and share the edge x = 10, which counts as a collision in
    // both directions.
    auto e = place(b, 10, 0);
    EXPECT_TRUE(a->collide(b));
    EXPECT_TRUE(b->collide(a));
    // Moving to 11 leaves a one-unit gap, which separates them.
    e->x = 11;
    EXPECT_FALSE(a->collide(b));
    auto box = rt::make<Hitbox>(10, 10);
    auto f = place(box, 0, 10);
    EXPECT_TRUE(a->collide(box));
    f->y = 11;
    EXPECT_FALSE(box->collide(a));
}

TEST_F(PolygonTest, AxesLoseExactDuplicates) {
    // A square's four edge normals form two pairs of opposite vectors, so two axes are left; the
    // triangle's three normals are all distinct.
    EXPECT_EQ(axisCount(square(10)), 2u);
    EXPECT_EQ(axisCount(rt::make<Polygon>(masktest::points({{0, 0}, {10, 0}, {0, 10}}))), 3u);
    auto regular = Polygon::createPolygon(4, 10, 0);
    // Four sides of radius 10 at angle 0 put the vertices on the axes, so the shape spans -10..10
    // each way: placed at 50, width and height are 20 and the left edge is 50 - 10 = 40.
    expectPoints(*regular, {{10, 0}, {0, 10}, {-10, 0}, {0, -10}});
    auto e = place(regular, 50, 50);
    EXPECT_EQ(e->width, 20);
    EXPECT_EQ(e->height, 20);
    EXPECT_EQ(e->get_left(), 40);
    EXPECT_EQ(masktest::errorOf([] { Polygon::createPolygon(2); }), "The polygon needs at least 3 sides");
}

// A side count beyond the cap is refused at once, before any point is made, directly and by name.
TEST_F(PolygonTest, SidesAreCapped) {
    // Both one past the cap and the largest int are tried, so the check does not depend on
    // overflow in any later point count.
    const std::string cap = std::to_string(Polygon::MAX_SIDES);
    for (int sides : {Polygon::MAX_SIDES + 1, 2147483647}) {
        const std::string refused =
            "The polygon has too many sides: " + std::to_string(sides) + " (at most " + cap + ")";
        EXPECT_EQ(masktest::errorOf([&] { Polygon::createPolygon(sides); }), refused);
        EXPECT_EQ(masktest::errorOf([&] { rt::callStatic(Polygon::staticClass(), "createPolygon", {sides}); }), refused);
    }
}

// The axes a polygon keeps, and their order, are those of the pairwise pass over its edge normals:
// each pass takes the axis at its position and erases every later-found exact match, equal or
// opposite, reading positions as they shift. That pass, kept here as the reference, is compared
// with the polygon on degenerate and random shapes, many of whose edges share a direction.
std::vector<Vector*> pairwisePass(std::vector<Vector*> axes) {
    // The number of passes is fixed at the starting length, so erasures never shorten the outer
    // loop.
    const std::size_t passes = axes.size();
    for (std::size_t i = 0; i < passes; ++i) {
        // Each inner loop takes the length at the start of its pass; after erasures j and i can
        // run past the end, which the guard below skips.
        const std::size_t count = axes.size();
        for (std::size_t j = 0; j < count; ++j) {
            if (j == i || i >= axes.size() || j >= axes.size()) continue;
            const Vector& a = *axes[i];
            const Vector& b = *axes[j];
            // Exact comparison only, so a NaN component never matches. Example: [A, B, -A, A]
            // loses -A in pass 0, which leaves the last A unvisited; pass 2 then takes that A and
            // erases the first one, giving [B, A].
            if ((b.x == a.x && b.y == a.y) || (b.x == -a.x && b.y == -a.y)) axes.erase(axes.begin() + std::ptrdiff_t(j));
        }
    }
    return axes;
}

std::vector<Vector*> axesOf(const rt::Ref<Polygon>& p) {
    // Raw pointers let the comparison test identity, not just equal coordinates.
    std::vector<Vector*> out;
    const auto axes = rt::getField(p, "_axes").as<rt::Array>();
    for (const auto& v : axes->values()) out.push_back(v.as<Vector>().get());
    return out;
}

void expectPairwiseAxes(const std::vector<std::pair<double, double>>& points, const std::string& name) {
    auto p = rt::make<Polygon>(masktest::points(points));
    // The axes are snapshotted after generation and before removal, so the reference and the
    // polygon both start from the same objects.
    p->generateAxes();
    const std::vector<Vector*> all = axesOf(p);  // the polygon keeps these objects alive
    const std::vector<Vector*> expected = pairwisePass(all);
    p->removeDuplicateAxes();
    EXPECT_EQ(axesOf(p), expected) << name << " (" << all.size() << " edges)";
}

TEST_F(PolygonTest, DuplicateAxesGoAsInThePairwisePass) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<double, double>> staircase, comb, ring;
    // Each step adds a horizontal edge then a vertical one, all in the same sense; the closing
    // edge back to the start is the only odd one.
    for (int i = 0; i < 60; ++i) staircase.insert(staircase.end(), {{i, i}, {i + 1, i}});
    staircase.emplace_back(0, 60);
    // Teeth go up, across, down, across, so vertical edges alternate in sense, which gives
    // opposite normals at every distance apart.
    for (int i = 0; i < 40; ++i) comb.insert(comb.end(), {{2 * i, 0}, {2 * i, 10}, {2 * i + 1, 10}, {2 * i + 1, 0}});
    for (int i = 0; i < 64; ++i) ring.emplace_back(std::cos(i * 0.09817477042468103), std::sin(i * 0.09817477042468103));
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> points;
    } shapes[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"square traced twice", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"one point five times", {{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}},
        {"back and forth on a line", {{0, 0}, {5, 5}, {1, 1}, {9, 9}, {2, 2}, {7, 7}}},
        {"repeated corners", {{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}}},
        {"a point without a value", {{0, 0}, {nan, 0}, {4, 4}, {0, 4}, {4, 0}}},
        {"staircase", staircase},
        {"comb", comb},
        {"64 on a circle", ring},
    };
    for (const auto& shape : shapes) expectPairwiseAxes(shape.points, shape.name);

    // Random walks over a few directions and lengths, with standstills: edges of one direction come
    // in both senses, at every distance apart, and some normals differ from others by a last bit.
    std::mt19937 rng(22);
    // The (0, 0) step repeats a point, which gives zero-length edges.
    const std::pair<int, int> steps[] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 3}, {0, 0}};
    auto walk = [&](int count) {
        std::vector<std::pair<double, double>> points;
        double x = 0, y = 0;
        for (int i = 0; i < count; ++i) {
            const auto [dx, dy] = steps[rng() % std::size(steps)];
            // Lengths are 1 to 3 and the sense is either way, so one direction shows up with
            // several lengths and both signs.
            const double length = 1 + double(rng() % 3), sense = rng() % 2 ? 1 : -1;
            x += dx * length * sense;
            y += dy * length * sense;
            points.emplace_back(x, y);
        }
        return points;
    };
    // 3000 walks of 3 to 42 points, then one long walk to stress positions shifting far along the
    // list.
    for (int i = 0; i < 3000; ++i) expectPairwiseAxes(walk(3 + int(rng() % 40)), "walk " + std::to_string(i));
    expectPairwiseAxes(walk(3000), "a long walk");
}

TEST_F(PolygonTest, AngleTurnsByOldMinusNew) {
    auto p = rt::make<Polygon>(masktest::points({{10, 0}, {0, 5}, {-3, -3}}));
    auto e = place(p, 0, 0);
    p->set_angle(90);
    // Raising the angle turns counter-clockwise on screen: (10, 0) goes up to (0, -10).
    expectPoints(*p, {{0, -10}, {5, 0}, {-3, 3}});
    EXPECT_EQ(e->height, 10 + 3);
    EXPECT_EQ(p->get_angle(), 90);
    // Setting the angle it already has leaves the points as they were.
    p->set_angle(90);
    expectPoints(*p, {{0, -10}, {5, 0}, {-3, 3}});
    p->set_angle(0);
    expectPoints(*p, {{10, 0}, {0, 5}, {-3, -3}});
    // A direct turn is clockwise and keeps the angle describing the shape.
    p->rotate(90);
    expectPoints(*p, {{0, 10}, {-5, 0}, {3, -3}});
    // After a direct clockwise turn of 90 the angle reads -90, so setting it back to 0 undoes the
    // turn.
    EXPECT_EQ(p->get_angle(), -90);
    p->set_angle(0);
    expectPoints(*p, {{10, 0}, {0, 5}, {-3, -3}});
    // About a pivot.
    auto pivoted = rt::make<Polygon>(masktest::points({{20, 10}, {10, 20}, {10, 10}}), rt::make<nme::geom::Point>(10, 10));
    pivoted->set_angle(-90);
    // Relative to the pivot, (10, 0) goes to (0, 10) under -90, the same sense as rotate(90); the
    // pivot itself stays put.
    expectPoints(*pivoted, {{10, 20}, {0, 10}, {10, 10}});
}

TEST_F(PolygonTest, PointsFromNumbersTakeYBeforeX) {
    auto p = Polygon::createFromArray(rt::make<rt::Array>(std::vector<rt::Dynamic>{1, 2, 3, 4, 5, 6}));
    // Each pair of numbers is read as y then x: 1, 2 becomes (2, 1).
    expectPoints(*p, {{2, 1}, {4, 3}, {6, 5}});
    auto odd = rt::callStatic(Polygon::staticClass(), "createFromArray",
                              {rt::make<rt::Array>(std::vector<rt::Dynamic>{1, 2, 3, 4, 5})})
                   .as<Polygon>();
    ASSERT_TRUE(odd);
    // With an odd count, the last number becomes y and the missing x reads 0.
    expectPoints(*odd, {{2, 1}, {4, 3}, {0, 5}});
}

TEST_F(PolygonTest, APolygonWithoutPointsNeverCollides) {
    auto empty = Polygon::createFromArray(rt::make<rt::Array>());
    auto e = place(empty, 5, 5);
    EXPECT_EQ(e->width, 0);
    EXPECT_EQ(e->height, 0);
    EXPECT_EQ(axisCount(empty), 0u);
    auto p = rt::make<Projection>();
    p->min = p->max = 7;
    empty->project(rt::make<Vector>(1, 0), p);
    // Projecting an empty polygon overwrites the 7s with an empty interval at 0.
    EXPECT_EQ(p->min, 0);
    EXPECT_EQ(p->max, 0);
    auto box = rt::make<Hitbox>(20, 20);
    place(box, 0, 0);
    auto other = square(20);
    place(other, 0, 0);
    auto circle = rt::make<Circle>(10);
    place(circle, 0, 0);
    auto grid = rt::make<Grid>(40, 40, 10, 10);
    grid->setRect(0, 0, 4, 4);
    place(grid, 0, 0);
    // Each mask kind is tried in both directions, since each side's collide takes its own path.
    for (const rt::Ref<com::brimlet::Mask>& m : std::vector<rt::Ref<com::brimlet::Mask>>{box, other, circle, grid}) {
        EXPECT_FALSE(empty->collide(m)) << m->classKey();
        EXPECT_FALSE(m->collide(empty)) << m->classKey();
    }
    // Emptied while attached, a polygon loses its axes and its box.
    other->set_points(rt::make<rt::Array>());
    EXPECT_EQ(axisCount(other), 0u);
    EXPECT_FALSE(other->collide(box));
    auto null = rt::make<Polygon>(nullptr);
    // A polygon built from null has no points and reports a width of 0.
    EXPECT_EQ(null->get_width(), 0);
    // A point that is not a point is an error, not a crash.
    auto bad = rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(3), rt::Dynamic(4)});
    EXPECT_EQ(masktest::errorOf([&] { rt::make<Polygon>(bad); }), "Invalid Cast");
}

TEST_F(PolygonTest, NewPointsTakeEffectWhenAttached) {
    auto p = square(10);
    auto same = p->get_points();
    p->set_points(same);
    auto bigger = masktest::points({{0, 0}, {30, 0}, {30, 30}, {0, 30}});
    p->set_points(bigger);
    // Detached from any entity, setting points keeps the old bounds until axes are updated by
    // hand.
    EXPECT_EQ(p->get_width(), 10);  // detached: nothing is recomputed
    p->updateAxes();
    EXPECT_EQ(p->get_width(), 30);
    auto e = place(p, 0, 0);
    // Once attached, setting points recomputes axes and the entity's box at once.
    p->set_points(masktest::points({{0, 0}, {5, 0}, {0, 8}}));
    EXPECT_EQ(e->width, 5);
    EXPECT_EQ(e->height, 8);
    EXPECT_EQ(axisCount(p), 3u);
    // In a list, a polygon's bounds feed the union.
    auto inList = square(12);
    auto holder = place(rt::make<Masklist>(masktest::masks({inList})), 0, 0);
    EXPECT_EQ(holder->width, 12);
    inList->set_angle(45);
    // A 12-wide square turned 45 degrees is 12√2 ≈ 16.97 across, so the list's width rounds up to
    // 17.
    EXPECT_EQ(holder->width, int(std::ceil(12 * std::sqrt(2.0))));
}

TEST_F(PolygonTest, AgainstAGridTheGridLiesAtTheOrigin) {
    auto grid = rt::make<Grid>(100, 100, 10, 10);
    grid->setTile(1, 1);
    place(grid, 500, 500);  // wherever its entity stands
    auto p = square(8);
    // The square covers 12..20, overlapping tile (1, 1) at 10..20, although the grid's entity
    // stands at 500.
    place(p, 12, 12);
    EXPECT_TRUE(p->collide(grid));
    EXPECT_TRUE(grid->collide(p));
    auto away = square(8);
    place(away, 512, 512);
    // At 512 the square meets the tile only if the grid were moved with its entity, which it is
    // not.
    EXPECT_FALSE(away->collide(grid));
}

TEST_F(PolygonTest, AgainstAGridSteepEdgesAreSampledOncePerColumn) {
    auto grid = rt::make<Grid>(100, 100, 10, 10);
    grid->setTile(0, 1);
    grid->setTile(0, 2);
    place(grid, 0, 0);
    // A sliver from (5, 0) down to (6, 30) crosses cells (0, 1) and (0, 2), but its steep edge is
    // sampled once, in row 0, and its bottom edge in row 3.
    auto sliver = rt::make<Polygon>(masktest::points({{5, 0}, {6, 30}, {5, 30}}));
    place(sliver, 0, 0);
    // No collision while only rows 1 and 2 are set, although the sliver passes through them.
    EXPECT_FALSE(sliver->collide(grid));
    grid->setTile(0, 3);
    // Setting row 3, where the bottom edge is sampled, makes it collide.
    EXPECT_TRUE(sliver->collide(grid));
}

TEST_F(PolygonTest, AgainstACircleTheCircleStandsAtItsEntityPlusItsRadius) {
    auto p = square(10);
    place(p, 0, 0);
    // Centre (25, 5) as the polygon takes it: 15 from the square's right edge.
    auto circle = rt::make<Circle>(10, -20, 0);
    // Entity (15, -5) plus radius 10 gives (25, 5); the square's right edge is at 10, so 15 away,
    // more than the radius.
    place(circle, 15, -5);
    EXPECT_FALSE(p->collide(circle));
    EXPECT_FALSE(circle->collide(p));
    // The circle's own offset puts its real centre at (5, 5), inside the square, where the
    // circle's box tests find it.
    auto box = rt::make<Hitbox>(10, 10);
    place(box, 0, 0);
    EXPECT_TRUE(circle->collide(box));
}

TEST_F(PolygonTest, ProjectionsAnswerSeparatedAsOverlaps) {
    auto p = rt::make<Projection>();
    p->max = 10;
    auto interval = [](double min, double max) {
        auto q = rt::make<Projection>();
        q->min = min;
        q->max = max;
        return q;
    };
    // Against [0, 10], [5, 15] gives an overlap of 15 and [2, 8] gives 8.
    EXPECT_EQ(p->getOverlap(interval(5, 15)), 15);
    EXPECT_FALSE(p->overlaps(interval(5, 15)));
    EXPECT_EQ(p->getOverlap(interval(2, 8)), 8);
    // overlaps answers true only when the intervals are apart: [11, 15] is, while [10, 15],
    // touching at 10, is not.
    EXPECT_TRUE(p->overlaps(interval(11, 15)));
    EXPECT_FALSE(p->overlaps(interval(10, 15)));
    EXPECT_EQ(p->toString(), "[ 0, 10 ]");
    EXPECT_EQ(interval(-0.25, 1e12)->toString(), "[ -0.25, 1e+12 ]");
    // 3·2 + 4·(−1) = 2; by name, (1, 1)·(2, 3) = 5 comes back as a float Dynamic.
    EXPECT_EQ(rt::make<Vector>(3, 4)->dot(rt::make<nme::geom::Point>(2, -1)), 2);
    EXPECT_EQ(rt::callMethod(rt::make<Vector>(1, 1), "dot", {rt::make<Vector>(2, 3)}), rt::Dynamic(5.0));
}

TEST_F(PolygonTest, TheScratchStaticsAreReachableByName) {
    // The shared scratch values are looked up by name through reflection; vertical must hold (0,
    // 1).
    auto v = rt::getStatic(Polygon::staticClass(), "vertical").as<Vector>();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->x, 0);
    EXPECT_EQ(v->y, 1);
    EXPECT_TRUE(rt::getStatic(Polygon::staticClass(), "firstProj").as<Projection>());
    EXPECT_TRUE(rt::getStatic(Polygon::staticClass(), "_axis").as<Vector>());
}

}  // namespace
