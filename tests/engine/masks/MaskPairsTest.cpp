// Every pair of mask classes, both ways round, through Entity.collide on entities in a scene: the
// first entity stands at the origin, the second at an offset where the two shapes overlap, touch
// or lie apart. Every shape fits the box from its entity's position to 20 px right and down:
//   Mask      the entity's own 20 x 20 hitbox
//   Hitbox    Hitbox(20, 20)
//   Circle    radius 10, centre (10, 10)
//   Masklist  an L of Hitbox(20, 10) and Hitbox(10, 20); the square (10..20, 10..20) is empty
//   Pixelmask a 20 x 20 bitmap (never collides)
//   Grid      10 px cells, the same L: cells (0, 0), (1, 0) and (0, 1) solid
//   Polygon   the diamond (10, 0), (20, 10), (10, 20), (0, 10)
// Entity.collide first compares the two boxes strictly, so shapes that touch only where their
// boxes touch never collide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaskTestSupport.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/masks/Pixelmask.h"
#include "com/brimlet/masks/Polygon.h"
#include "nme/display/BitmapData.h"

namespace {

using namespace com::brimlet;
using namespace com::brimlet::masks;

enum class Kind { Mask, Hitbox, Circle, Masklist, Pixelmask, Grid, Polygon };

const char* nameOf(Kind k) {
    switch (k) {
        case Kind::Mask: return "Mask";
        case Kind::Hitbox: return "Hitbox";
        case Kind::Circle: return "Circle";
        case Kind::Masklist: return "Masklist";
        case Kind::Pixelmask: return "Pixelmask";
        case Kind::Grid: return "Grid";
        case Kind::Polygon: return "Polygon";
    }
    return "?";
}

// Null for Kind::Mask: the entity keeps its own hitbox.
rt::Ref<com::brimlet::Mask> shape(Kind k) {
    switch (k) {
        case Kind::Mask: return nullptr;
        case Kind::Hitbox: return rt::make<Hitbox>(20, 20);
        case Kind::Circle: return rt::make<Circle>(10);
        case Kind::Masklist:
            return rt::make<Masklist>(masktest::masks({rt::make<Hitbox>(20, 10), rt::make<Hitbox>(10, 20)}));
        case Kind::Pixelmask: return rt::make<Pixelmask>(rt::Dynamic(rt::make<nme::display::BitmapData>(20, 20)));
        case Kind::Grid: {
            auto g = rt::make<Grid>(20, 20, 10, 10);
            g->setTile(0, 0);
            g->setTile(1, 0);
            g->setTile(0, 1);
            return g;
        }
        case Kind::Polygon: return rt::make<Polygon>(masktest::points({{10, 0}, {20, 10}, {10, 20}, {0, 10}}));
    }
    return nullptr;
}

struct Placement {
    const char* what;
    double dx, dy;
    bool hit;
};

struct Pair {
    Kind first, second;
    std::vector<Placement> placements;
};

// Where the second entity stands, and what the Parts answer there.
const Placement kBoxOverlap{"overlapping", 5, 5, true};
const Placement kBoxesTouch{"touching", 20, 0, false};
const Placement kFar{"apart", 30, 0, false};
const std::vector<Placement> kBoxes{kBoxOverlap, kBoxesTouch, kFar};
// An L first: at (10, 10) the other box touches both arms, at (15, 15) it sits in the empty corner.
const std::vector<Placement> kIntoTheL{kBoxOverlap, {"touching", 10, 10, false}, {"apart", 15, 15, false}};
const std::vector<Placement> kNever{{"overlapping", 5, 5, false}, {"touching", 20, 0, false}, kFar};
const std::vector<Placement> kNeverInTheL{
    {"overlapping", 5, 5, false}, {"touching", 10, 10, false}, {"apart", 15, 15, false}};

const Pair kPairs[] = {
    {Kind::Mask, Kind::Mask, kBoxes},
    {Kind::Mask, Kind::Hitbox, kBoxes},
    {Kind::Hitbox, Kind::Hitbox, kBoxes},
    {Kind::Masklist, Kind::Mask, kIntoTheL},
    {Kind::Masklist, Kind::Hitbox, kIntoTheL},
    {Kind::Masklist, Kind::Masklist, kIntoTheL},
    {Kind::Grid, Kind::Mask, kIntoTheL},
    {Kind::Grid, Kind::Hitbox, kIntoTheL},
    {Kind::Grid, Kind::Masklist, kIntoTheL},
    // Neither table has a test for two grids.
    {Kind::Grid, Kind::Grid, kNeverInTheL},
    {Kind::Mask, Kind::Pixelmask, kNever},
    {Kind::Hitbox, Kind::Pixelmask, kNever},
    {Kind::Circle, Kind::Pixelmask, kNever},
    {Kind::Masklist, Kind::Pixelmask, kNever},
    {Kind::Pixelmask, Kind::Pixelmask, kNever},
    {Kind::Grid, Kind::Pixelmask, kNever},
    {Kind::Polygon, Kind::Pixelmask, kNever},
    // The circle's corner test counts a touch: centre (26, 28) is 10 from the box corner (20, 20).
    {Kind::Mask, Kind::Circle, {kBoxOverlap, {"touching", 16, 18, true}, {"apart", 17, 18, false}}},
    {Kind::Hitbox, Kind::Circle, {kBoxOverlap, {"touching", 16, 18, true}, {"apart", 17, 18, false}}},
    // Two circles must overlap strictly: centres (10, 10) and (22, 26) are 20 apart.
    {Kind::Circle, Kind::Circle, {kBoxOverlap, {"touching", 12, 16, false}, {"apart", 13, 16, false}}},
    // Centre (26, 18) is 10 from the corner (20, 10) of the L's upper arm.
    {Kind::Masklist, Kind::Circle, {kBoxOverlap, {"touching", 16, 8, true}, {"apart", 17, 8, false}}},
    // The circle reaches every cell its bounding square covers: at (10, 10) it touches two solid
    // cells but its square covers only the empty one; at (18, 8) it misses cell (1, 0) by 1.3 px,
    // but its square covers it.
    {Kind::Grid,
     Kind::Circle,
     {kBoxOverlap, {"touching", 10, 10, false}, kFar, {"square's corner over a solid cell", 18, 8, true}}},
    // Centre (29, 17) lies beyond the diamond's vertex (20, 10), 11.4 px from it.
    {Kind::Polygon, Kind::Circle, {kBoxOverlap, {"touching", 20, 0, false}, {"apart", 19, 7, false}}},
    // A polygon sees a list member as the entity's whole box, the union of the L: the diamond at
    // (10, 10) only touches the L's arms but lies inside that box.
    {Kind::Masklist, Kind::Polygon, {kBoxOverlap, {"touching", 10, 10, true}, {"apart", 16, 16, false}}},
    {Kind::Grid, Kind::Polygon, {kBoxOverlap, {"touching", 10, 10, false}, kFar}},
    {Kind::Polygon, Kind::Mask, {kBoxOverlap, kBoxesTouch, {"apart", 16, 16, false}}},
    {Kind::Polygon, Kind::Hitbox, {kBoxOverlap, kBoxesTouch, {"apart", 16, 16, false}}},
    {Kind::Polygon, Kind::Polygon, {kBoxOverlap, kBoxesTouch, {"apart", 16, 16, false}}},
};

class MaskPairsTest : public masktest::MaskSceneTest, public testing::WithParamInterface<Pair> {};

TEST_P(MaskPairsTest, EntitiesCollideAsTheirMasksSay) {
    const Pair& pair = GetParam();
    masktest::TraceCapture trace;  // the grid's test against a pixel mask writes a line
    for (const Placement& at : pair.placements) {
        scene = rt::make<Scene>();
        auto first = place(shape(pair.first), 0, 0, "first", 20, 20);
        auto second = place(shape(pair.second), at.dx, at.dy, "second", 20, 20);
        SCOPED_TRACE(std::string(at.what) + " at (" + std::to_string(at.dx) + ", " + std::to_string(at.dy) + ")");
        EXPECT_EQ(first->collide("second", 0, 0), at.hit ? second : nullptr);
        EXPECT_EQ(second->collide("first", at.dx, at.dy), at.hit ? first : nullptr);
    }
}

std::vector<Pair> allPairs() { return {std::begin(kPairs), std::end(kPairs)}; }

INSTANTIATE_TEST_SUITE_P(EveryPair, MaskPairsTest, testing::ValuesIn(allPairs()),
                         [](const testing::TestParamInfo<Pair>& param) {
                             return std::string(nameOf(param.param.first)) + "_" + nameOf(param.param.second);
                         });

}  // namespace
