// Polygons against polygons, boxes and circles, checked against an exact intersection test of a
// geometry library on random convex shapes (fixed seed). Each shape stands where the engine places
// it: polygon points and box offsets relative to their entity, a circle (without an offset of its
// own) centred at its entity's position plus its radius. Pairs within a small distance of touching
// are skipped: there the answer rests on the last bit of the arithmetic.

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <random>
#include <vector>

#include "MaskTestSupport.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Polygon.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;

using com::brimlet::Entity;
using com::brimlet::Mask;
using com::brimlet::masks::Circle;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Polygon;

constexpr int kPairs = 3000;
// Shapes closer to touching than this, either way, are skipped.
constexpr double kMargin = 1e-3;

class PolygonOracleTest : public masktest::MaskSceneTest {
protected:
    std::mt19937 rng{20240611};

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

    // A convex polygon: 3 to 8 points on an ellipse around a random centre, in angle order, then
    // turned about a random pivot through its angle property.
    rt::Ref<Polygon> randomPolygon() {
        const int n = std::uniform_int_distribution<int>(3, 8)(rng);
        const double rx = uniform(3, 40), ry = uniform(3, 40), cx = uniform(-20, 20), cy = uniform(-20, 20);
        std::vector<double> angles;
        for (int i = 0; i < n; ++i) angles.push_back(uniform(0, 2 * std::numbers::pi));
        std::sort(angles.begin(), angles.end());
        std::vector<std::pair<double, double>> xy;
        for (double a : angles) xy.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
        auto pivot = rt::make<nme::geom::Point>(uniform(-10, 10), uniform(-10, 10));
        return rt::make<Polygon>(masktest::points(xy), pivot);
    }

    // The polygon as its entity places it, for the oracle (or relative to the entity).
    static BPolygon placed(const Polygon& polygon, bool relative = false) {
        BPolygon out;
        const Entity& e = *polygon.parent;
        const double x = relative ? 0 : e.x, y = relative ? 0 : e.y;
        for (const auto& item : polygon.get_points()->values()) {
            auto p = item.as<nme::geom::Point>();
            bg::append(out.outer(), BPoint(x + p->x, y + p->y));
        }
        bg::correct(out);
        return out;
    }

    static BPolygon rectangle(double left, double top, double width, double height) {
        BPolygon out;
        for (auto [x, y] : {std::pair{left, top}, {left + width, top}, {left + width, top + height}, {left, top + height}})
            bg::append(out.outer(), BPoint(x, y));
        bg::correct(out);
        return out;
    }

    static BPolygon shifted(const BPolygon& p, double dx, double dy) {
        BPolygon out;
        for (const BPoint& q : p.outer()) bg::append(out.outer(), BPoint(q.x() + dx, q.y() + dy));
        return out;
    }

    // The oracle's answer, or nothing when nudging one shape by the margin in any direction changes it.
    static std::optional<bool> stableIntersects(const BPolygon& a, const BPolygon& b) {
        const bool answer = bg::intersects(a, b);
        for (int k = 0; k < 16; ++k) {
            const double t = k * std::numbers::pi / 8;
            if (bg::intersects(a, shifted(b, kMargin * std::cos(t), kMargin * std::sin(t))) != answer) return {};
        }
        return answer;
    }

    rt::Ref<Polygon> placedPolygon() {
        auto polygon = randomPolygon();
        place(polygon, uniform(-30, 30), uniform(-30, 30));
        polygon->set_angle(uniform(-180, 180));
        return polygon;
    }

    struct Tally {
        int compared = 0, skipped = 0;
        std::vector<std::string> wrong;
    };

    void check(Tally& tally, const rt::Ref<Mask>& a, const rt::Ref<Mask>& b, std::optional<bool> oracle, int i) {
        if (!oracle) {
            ++tally.skipped;
            return;
        }
        ++tally.compared;
        const bool ab = a->collide(b), ba = b->collide(a);
        if (ab != *oracle || ba != *oracle)
            tally.wrong.push_back("pair " + std::to_string(i) + ": oracle " + std::to_string(*oracle) + ", engine " +
                                  std::to_string(ab) + "/" + std::to_string(ba));
    }

    static void report(const char* what, const Tally& tally) {
        std::printf("%s: %d pairs compared, %d skipped near touching, %zu disagree\n", what, tally.compared,
                    tally.skipped, tally.wrong.size());
        EXPECT_GT(tally.compared, kPairs * 9 / 10) << what;
        for (std::size_t i = 0; i < tally.wrong.size() && i < 10; ++i) ADD_FAILURE() << what << " " << tally.wrong[i];
    }
};

TEST_F(PolygonOracleTest, PolygonAgainstPolygon) {
    Tally tally;
    for (int i = 0; i < kPairs; ++i) {
        scene = rt::make<com::brimlet::Scene>();
        auto a = placedPolygon();
        auto b = placedPolygon();
        check(tally, a, b, stableIntersects(placed(*a), placed(*b)), i);
    }
    report("polygon-polygon", tally);
}

TEST_F(PolygonOracleTest, PolygonAgainstBox) {
    Tally tally;
    for (int i = 0; i < kPairs; ++i) {
        scene = rt::make<com::brimlet::Scene>();
        auto polygon = placedPolygon();
        const int w = std::uniform_int_distribution<int>(1, 40)(rng), h = std::uniform_int_distribution<int>(1, 40)(rng);
        const int ox = std::uniform_int_distribution<int>(-20, 20)(rng), oy = std::uniform_int_distribution<int>(-20, 20)(rng);
        const double x = uniform(-40, 40), y = uniform(-40, 40);
        rt::Ref<Mask> box;
        if (i % 2 == 0) {
            box = rt::make<Hitbox>(w, h, ox, oy);
            place(box, x, y);
        } else {  // a plain mask: the entity's own box, origin and all
            auto e = place(nullptr, x, y, "", w, h);
            e->setOrigin(-ox, -oy);
            box = e->HITBOX;
        }
        check(tally, polygon, box, stableIntersects(placed(*polygon), rectangle(x + ox, y + oy, w, h)), i);
    }
    report("polygon-box", tally);
}

TEST_F(PolygonOracleTest, PolygonAgainstCircle) {
    Tally tally;
    for (int i = 0; i < kPairs; ++i) {
        scene = rt::make<com::brimlet::Scene>();
        auto polygon = placedPolygon();
        const int r = std::uniform_int_distribution<int>(1, 30)(rng);
        auto circle = rt::make<Circle>(r);
        auto e = place(circle, uniform(-60, 40), uniform(-60, 40));
        const BPoint centre(e->x + r, e->y + r);
        const double d = bg::distance(centre, placed(*polygon));  // 0 inside
        std::optional<bool> oracle;
        if (std::abs(d - r) > kMargin) oracle = d < r;
        check(tally, polygon, circle, oracle, i);
    }
    report("polygon-circle", tally);
}

// Turning a polygon about its pivot keeps its entity's box on the polygon's bounds.
TEST_F(PolygonOracleTest, RotationKeepsTheEntityBoxOnTheBounds) {
    for (int i = 0; i < 500; ++i) {
        scene = rt::make<com::brimlet::Scene>();
        auto polygon = placedPolygon();
        for (int turn = 0; turn < 4; ++turn) {
            polygon->set_angle(uniform(-360, 360));
            const Entity& e = *polygon->parent;
            double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
            for (const auto& item : polygon->get_points()->values()) {
                auto p = item.as<nme::geom::Point>();
                minX = std::min(minX, p->x), maxX = std::max(maxX, p->x);
                minY = std::min(minY, p->y), maxY = std::max(maxY, p->y);
            }
            ASSERT_EQ(e.width, int(std::ceil(maxX - minX))) << i;
            ASSERT_EQ(e.height, int(std::ceil(maxY - minY))) << i;
            // Whole pixels: the size is the extent rounded up, and the origin, half the spare
            // pixel truncated toward zero, puts each edge within one and a half pixels of the bounds.
            EXPECT_LT(std::abs(e.get_left() - (e.x + minX)), 1.5) << i;
            EXPECT_LT(std::abs(e.get_right() - (e.x + maxX)), 1.5) << i;
            EXPECT_LT(std::abs(e.get_top() - (e.y + minY)), 1.5) << i;
            EXPECT_LT(std::abs(e.get_bottom() - (e.y + maxY)), 1.5) << i;
        }
    }
}

}  // namespace
