#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "MaskTestSupport.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Polygon.h"
#include "com/brimlet/math/Vector.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Rectangle.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::masks::Circle;
using com::brimlet::masks::Grid;
using com::brimlet::masks::Hitbox;
using com::brimlet::masks::Polygon;
using com::brimlet::math::Vector;

class GridTest : public masktest::MaskSceneTest {
protected:
    // Solid cells as "column,row" strings, row by row.
    static std::vector<std::string> solid(const Grid& g) {
        std::vector<std::string> out;
        for (int row = 0; row < g.rows; ++row)
            for (int column = 0; column < g.columns; ++column)
                if (g.cellAt(column, row)) out.push_back(std::to_string(column) + "," + std::to_string(row));
        return out;
    }
    // No row array reaches past the grid.
    static void expectInside(const Grid& g) {
        EXPECT_EQ(g.data.size(), std::size_t(std::max(g.rows, 0)));
        for (const auto& line : g.data) EXPECT_LE(line.size(), std::size_t(std::max(g.columns, 0)));
    }
};

TEST_F(GridTest, CellsByIndex) {
    auto g = rt::make<Grid>(100, 50, 32, 32);
    EXPECT_EQ(g->columns, 3);
    EXPECT_EQ(g->rows, 1);
    EXPECT_EQ(g->get_tileWidth(), 32);
    EXPECT_EQ(rt::getProperty(g, "tileHeight"), rt::Dynamic(32));
    EXPECT_TRUE(g->checkTile(2, 0));
    EXPECT_FALSE(g->checkTile(3, 0));
    EXPECT_FALSE(g->checkTile(0, 1));
    EXPECT_FALSE(g->checkTile(-1, 0));

    g->setTile(1, 0);
    EXPECT_TRUE(g->getTile(1, 0));
    EXPECT_FALSE(g->getTile(0, 0));
    EXPECT_FALSE(g->getTile(5, 0));
    g->setTile(5, 0);
    g->setTile(-1, 0);
    EXPECT_EQ(solid(*g), (std::vector<std::string>{"1,0"}));
    expectInside(*g);
    g->clearTile(1, 0);
    EXPECT_EQ(solid(*g), std::vector<std::string>{});
    EXPECT_EQ(rt::callMethod(g, "setTile", {2}), rt::Dynamic());  // row 0, solid by default
    EXPECT_EQ(rt::callMethod(g, "getTile", {2}), rt::Dynamic(true));

    EXPECT_EQ(masktest::errorOf([] { rt::make<Grid>(0, 10, 5, 5); }), "Illegal Grid, sizes cannot be 0.");
    EXPECT_EQ(masktest::errorOf([] { rt::make<Grid>(10, 10, 5, 0); }), "Illegal Grid, sizes cannot be 0.");

    // Smaller than one cell: no cells at all.
    auto tiny = rt::make<Grid>(10, 10, 32, 32);
    EXPECT_EQ(tiny->columns, 0);
    EXPECT_EQ(tiny->rows, 0);
    tiny->setTile(0, 0);
    tiny->setRect(0, 0, 5, 5);
    EXPECT_FALSE(tiny->getTile(0, 0));
    EXPECT_FALSE(tiny->checkTile(0, 0));
    EXPECT_EQ(tiny->saveToString(), "");
}

// A size the grid cannot serve is refused with a clear error instead of taking all memory (a grid
// of 2147483647 x 2147483647 cells asked for about 86 GB of row arrays) or giving a grid without
// cells. Cells are capped as a bitmap's pixels are.
TEST_F(GridTest, SizesItCannotServeAreRefused) {
    using nme::display::BitmapData;
    const std::string negative = "Illegal Grid, sizes cannot be negative.";
    auto tooMany = [](const std::string& cells) {
        return "Illegal Grid, too many cells: " + cells + " (at most 16384 a side and 67108864 in all).";
    };
    struct Case {
        int width, height, tileWidth, tileHeight;
        std::string error;  // "" when the grid is made
    } cases[] = {
        {INT_MAX, INT_MAX, 1, 1, tooMany("2147483647 x 2147483647")},
        {-64, 64, 32, 32, negative},
        {64, -64, 32, 32, negative},
        {64, 64, -32, 32, negative},
        {64, 64, 32, -32, negative},
        {-64, -64, -32, -32, negative},
        {0, -64, 32, 32, "Illegal Grid, sizes cannot be 0."},
        {BitmapData::MAX_SIDE + 1, 1, 1, 1, tooMany("16385 x 1")},
        {1, BitmapData::MAX_SIDE + 1, 1, 1, tooMany("1 x 16385")},
        {8193, 8192, 1, 1, tooMany("8193 x 8192")},
        {BitmapData::MAX_SIDE, 4096, 1, 1, ""},  // exactly the cap
        {INT_MAX, INT_MAX, 1 << 20, 1 << 20, ""},  // huge in pixels, 2047 x 2047 cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " by " + std::to_string(c.tileWidth) +
                     " x " + std::to_string(c.tileHeight));
        rt::Ref<Grid> g;
        EXPECT_EQ(masktest::errorOf([&] { g = rt::make<Grid>(c.width, c.height, c.tileWidth, c.tileHeight); }), c.error);
        if (!c.error.empty()) continue;
        ASSERT_TRUE(g);
        g->setTile(g->columns - 1, g->rows - 1);
        EXPECT_TRUE(g->getTile(g->columns - 1, g->rows - 1));
        expectInside(*g);
    }
}

// The counts and the cell follow from the sizes the grid was made with: written by name they are
// refused, and the grid's walks stay as small as the grid.
TEST_F(GridTest, CountsAndCellRefuseWritesByName) {
    auto g = rt::make<Grid>(64, 64, 32, 32);
    for (const char* member : {"columns", "rows", "_tile"}) {
        const rt::Dynamic value = std::string(member) == "_tile" ? rt::Dynamic() : rt::Dynamic(100000);
        const std::string refused = "com.brimlet.masks.Grid." + std::string(member) + " is read-only by name";
        EXPECT_EQ(masktest::errorOf([&] { rt::setField(g, member, value); }), refused);
        EXPECT_EQ(masktest::errorOf([&] { rt::setProperty(g, member, value); }), refused);
    }
    EXPECT_EQ(g->columns, 2);
    EXPECT_EQ(g->rows, 2);
    EXPECT_EQ(rt::getProperty(g, "tileWidth"), rt::Dynamic(32));
    g->setRect(0, 0, 100000, 100000);
    EXPECT_EQ(g->saveToString(), "true,true\ntrue,true");
    EXPECT_EQ(g->data.size(), 2u);
}

TEST_F(GridTest, PositionsAndRectangles) {
    auto g = rt::make<Grid>(128, 64, 32, 32);
    g->usePositions = true;
    g->setTile(40, 10);
    EXPECT_EQ(solid(*g), (std::vector<std::string>{"1,0"}));
    EXPECT_TRUE(g->getTile(63, 31));
    EXPECT_FALSE(g->getTile(64, 0));
    g->setRect(32, 0, 64, 32);
    EXPECT_EQ(solid(*g), (std::vector<std::string>{"1,0", "2,0"}));
    g->clearRect(0, 0, 128, 64);
    EXPECT_EQ(solid(*g), std::vector<std::string>{});

    g->usePositions = false;
    g->setRect(3, 1, 4, 4);  // reaches past the grid: only (3, 1) is inside
    EXPECT_EQ(solid(*g), (std::vector<std::string>{"3,1"}));
    // Huge rectangles cost no more than the grid, and no sum overflows.
    g->setRect(0, 0, INT_MAX, INT_MAX);
    EXPECT_EQ(solid(*g).size(), 8u);
    g->clearRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    g->setRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    g->clearRect(-1000000000, 1, 2000000000, 1);
    EXPECT_EQ(solid(*g), (std::vector<std::string>{"0,0", "1,0", "2,0", "3,0"}));
    expectInside(*g);
}

TEST_F(GridTest, BoxesReachOnlyTheCellsUnderTheirPixels) {
    auto g = rt::make<Grid>(320, 320, 32, 32);
    g->setTile(0, 0);
    place(g, 0, 0);
    struct Case {
        const char* what;
        double x, y;  // a 10 x 10 box
        bool hit;
    } cases[] = {
        {"left edge on the cell's right edge", 32, 0, false},
        {"one pixel left of that", 31, 0, true},
        {"top edge on the cell's bottom edge", 0, 32, false},
        // Its last column is -31 / 32 truncated toward zero: column 0.
        {"left of the grid, x -40 to -31", -40, 0, true},
        {"left of the grid, x -42 to -33", -42, 0, false},
        {"above the grid", 0, -40, true},
        {"far right", 5000, 0, false},
    };
    for (const auto& c : cases) {
        auto box = rt::make<Hitbox>(10, 10);
        place(box, c.x, c.y);
        EXPECT_EQ(g->collide(box), c.hit) << c.what;
        EXPECT_EQ(box->collide(g), c.hit) << c.what;
        auto plain = place(nullptr, c.x + 3, c.y + 4, "", 10, 10);
        plain->setOrigin(3, 4);
        EXPECT_EQ(g->collide(plain->HITBOX), c.hit) << c.what;
        EXPECT_EQ(plain->HITBOX->collide(g), c.hit) << c.what;
    }
    // Boxes take the scratch rectangle for their offset from the grid.
    auto box = rt::make<Hitbox>(10, 10, 2, 3);
    place(box, 7, 9);
    g->collide(box);
    EXPECT_EQ(Brim::rect->x, 9);
    EXPECT_EQ(Brim::rect->y, 12);
}

TEST_F(GridTest, AHugeBoxReturnsAtOnce) {
    auto g = rt::make<Grid>(640, 480, 16, 16);
    place(g, 0, 0);
    g->setTile(39, 29);
    auto wide = rt::make<Hitbox>(1000000000, 16, -500000000, 0);
    auto e = place(wide, 0, 0);
    EXPECT_FALSE(g->collide(wide));
    e->y = 29 * 16;
    EXPECT_TRUE(g->collide(wide));
    EXPECT_TRUE(wide->collide(g));
    auto huge = place(nullptr, -1e9, -1e9, "", INT_MAX, INT_MAX);
    EXPECT_TRUE(g->collide(huge->HITBOX));
    huge->x = 1e300;
    EXPECT_FALSE(g->collide(huge->HITBOX));
    // The circle's and polygon's grid tests are bounded by the grid too.
    auto circle = rt::make<Circle>(1000000000);
    place(circle, -1000000000, -1000000000);
    EXPECT_TRUE(circle->collide(g));
    // Its diagonal edge runs through cells (k, k); sampled only where the grid has columns.
    auto polygon = rt::make<Polygon>(masktest::points({{-1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}}));
    place(polygon, 0, 0);
    EXPECT_FALSE(polygon->collide(g));
    g->setTile(5, 5);
    EXPECT_TRUE(polygon->collide(g));
}

TEST_F(GridTest, TheGridTextIsWrittenWithWordsAndReadWithNumbers) {
    auto g = rt::make<Grid>(2, 2, 1, 1);
    g->setTile(0, 0);
    EXPECT_EQ(g->saveToString(), "true,false\nfalse,false");
    EXPECT_EQ(g->saveToString(";", "|"), "true;false|false;false");
    EXPECT_EQ(rt::callMethod(g, "saveToString", {rt::Dynamic(), "|"}), rt::Dynamic("true,false|false,false"));

    auto three = rt::make<Grid>(3, 3, 1, 1);
    three->setTile(0, 1);
    three->setTile(1, 1);
    three->setTile(1, 0);
    three->setTile(0, 2);
    three->loadFromString("1,0\n\n0,1");
    // Row 1 is empty text: left as it was.
    EXPECT_EQ(solid(*three), (std::vector<std::string>{"0,0", "0,1", "1,1", "1,2"}));

    // What saveToString writes does not load back: "true" and "false" read as no number.
    auto saved = rt::make<Grid>(2, 1, 1, 1);
    saved->setRect(0, 0, 2, 1);
    saved->loadFromString("true,false");
    EXPECT_EQ(solid(*saved), std::vector<std::string>{});
    auto roundTrip = rt::make<Grid>(3, 2, 1, 1);
    roundTrip->setTile(1, 0);
    roundTrip->setTile(2, 1);
    const std::string text = roundTrip->saveToString();
    EXPECT_EQ(text, "false,true,false\nfalse,false,true");
    roundTrip->loadFromString(text);
    EXPECT_EQ(solid(*roundTrip), std::vector<std::string>{});
}

TEST_F(GridTest, HostileGridTextLoadsWhatItSaysAndNothingOutside) {
    struct Case {
        const char* what;
        std::string text, columnSep, rowSep;
        std::vector<std::string> solid;
    } cases[] = {
        {"huge numbers saturate", "99999999999999999999999,-99999999999999999999999,0x7FFFFFFFFFFF", ",", "\n",
         {"0,0", "2,0"}},
        {"signs, blanks, hexadecimal and trailing letters", " +3, -1,0x1f,12abc\n0x,-0x5,0,  7", ",", "\n",
         {"0,0", "2,0", "3,0", "3,1"}},
        {"words and empty pieces", "true,,yes,1\n,,,", ",", "\n", {"3,0"}},
        {"empty column separator splits between characters", "1011\n0110", "", "\n",
         {"0,0", "2,0", "3,0", "1,1", "2,1"}},
        {"empty row separator splits between characters", "1,1", ",", "", {"0,0", "0,2"}},
        {"both separators empty", "11", "", "", {"0,0", "0,1"}},
        {"ragged rows and rows beyond the grid", "1\n1,1,1,1,1,1,1,1\n\n1,0,1\n1\n1\n1\n1", ",", "\n",
         {"0,0", "0,1", "1,1", "2,1", "3,1", "0,3", "2,3"}},
        {"separators longer than one character", "1<>1||0<>1", "<>", "||", {"0,0", "1,0", "1,1"}},
    };
    for (const auto& c : cases) {
        auto g = rt::make<Grid>(4, 4, 1, 1);
        g->loadFromString(c.text, c.columnSep, c.rowSep);
        EXPECT_EQ(solid(*g), c.solid) << c.what;
        expectInside(*g);
    }
}

TEST_F(GridTest, ATenMegabyteTextLoadsOnlyWhatFits) {
    auto g = rt::make<Grid>(64, 64, 1, 1);
    std::string text;
    text.reserve(10u << 20);
    while (text.size() < (10u << 20)) text += "1,";
    g->loadFromString(text);  // one row of five million cells
    EXPECT_EQ(solid(*g).size(), 64u);
    g->loadFromString(text, "", ",");  // five million rows
    EXPECT_EQ(solid(*g).size(), 64u + 63u);
    g->loadFromString(text, "", "");  // ten million rows of one character: "1", then ",", which clears
    expectInside(*g);
    EXPECT_EQ(solid(*g).size(), 64u + 63u - 32u);
    EXPECT_TRUE(g->getTile(0, 62));
    EXPECT_FALSE(g->getTile(0, 63));
}

TEST_F(GridTest, SquareProjectionOrdersTheAxis) {
    auto g = rt::make<Grid>(10, 10, 5, 5);
    auto point = rt::make<Vector>();
    g->squareProjection(rt::make<Vector>(3, -2), point);
    EXPECT_EQ(point->x, -2);
    EXPECT_EQ(point->y, 3);
}

TEST_F(GridTest, DebugDrawingShowsTheLinesAndTheSolidCells) {
    auto g = rt::make<Grid>(40, 20, 10, 10);
    g->setTile(2, 1);
    place(g, 5, 5);
    Brim::camera->setTo(0, 0);
    auto sprite = rt::make<nme::display::Sprite>();
    g->debugDraw(sprite->get_graphics(), 99, 99);  // the grid scales by the screen's scale, not these
    auto target = rt::make<nme::display::BitmapData>(60, 40, true, 0);
    target->draw(sprite);
    auto alphaAt = [&](int x, int y) { return (uint32_t(target->getPixel32(x, y)) >> 24) & 0xFF; };
    EXPECT_GT(alphaAt(30, 20), 0u);   // the solid cell (25..35, 15..25)
    EXPECT_GT(alphaAt(15, 8), 0u);    // the vertical line at x = 15
    EXPECT_GT(alphaAt(8, 5), 0u);     // the one horizontal line, along the top edge
    EXPECT_EQ(alphaAt(8, 15), 0u);    // inside an empty cell
    EXPECT_EQ(alphaAt(20, 10), 0u);
    EXPECT_EQ(alphaAt(50, 30), 0u);   // outside the grid
    const uint32_t cell = uint32_t(target->getPixel32(30, 20));
    EXPECT_EQ((cell >> 16) & 0xFF, 0u);  // blue
    EXPECT_GT(cell & 0xFF, 0u);
}

}  // namespace
