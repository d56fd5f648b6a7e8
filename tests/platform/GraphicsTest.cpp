/*
 * Checks that shapes recorded through a sprite's Graphics turn into the right pixels and records.
 * Most tests draw through `get_graphics()`, render with the local `render` helper onto an opaque
 * black bitmap, and read single pixels with `px`, either exactly or through `near` where colours
 * blend. One test renders nothing and compares the command and path-op lists that `drawRect`
 * records against those of an explicit trace. Others cover `clear`, `bounds`, tiles and calls with
 * non-finite arguments.
 */
#include <gtest/gtest.h>

#include "PixelAssert.h"

#include <cstdint>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/LineScaleMode.h"
#include "nme/display/Sprite.h"

using nme::display::BitmapData;
using nme::display::Graphics;
using nme::display::LineScaleMode;
using nme::display::Sprite;
using nme::geom::Matrix;

using pixeltest::near;
using pixeltest::px;

namespace {

// The sprite's graphics drawn onto an opaque black bitmap.
rt::Ref<BitmapData> render(const rt::Ref<Sprite>& s, int w = 16, int h = 16, const rt::Ref<Matrix>& m = nullptr) {
    // Opaque with a black fill, so any pixel nothing was drawn on reads 0xFF000000, which the
    // tests treat as empty.
    auto b = rt::make<BitmapData>(w, h, false, int(0xFF000000));
    // A null matrix draws in the sprite's own coordinates; the line-scale test passes a scaling
    // matrix instead.
    b->draw(s, m);
    return b;
}

}  // namespace

TEST(Graphics, SolidFillsCoverTheirShapeOnly) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    g.beginFill(0xFF0000);
    g.drawRect(2, 3, 4, 5);
    g.endFill();
    auto b = render(s);
    // The rectangle covers x 2 to 5 and y 3 to 7 (2 + 4 and 3 + 5 are exclusive), so (5, 7) is its
    // last pixel and (6, 7) and (5, 8) lie just outside.
    EXPECT_EQ(px(b, 2, 3), 0xFFFF0000u);
    EXPECT_EQ(px(b, 5, 7), 0xFFFF0000u);
    EXPECT_EQ(px(b, 6, 7), 0xFF000000u);
    EXPECT_EQ(px(b, 5, 8), 0xFF000000u);
    EXPECT_EQ(px(b, 1, 3), 0xFF000000u);
}

// drawRect records its pieces at once: the same commands and pieces as the moves and lines
// that trace it, joining a path in progress or starting one after a style.
TEST(Graphics, RectanglesRecordWhatTheirMovesAndLinesRecord) {
    Graphics rects, traced;
    auto trace = [&](double x, double y, double w, double h) {
        traced.moveTo(x, y);
        traced.lineTo(x + w, y);
        traced.lineTo(x + w, y + h);
        traced.lineTo(x, y + h);
        // The move back to the corner gives the trace the same number of path ops as a closed
        // rectangle; the loop below compares each Close against this Move.
        traced.moveTo(x, y);  // stands in for the close, put right below
    };
    for (Graphics* g : {&rects, &traced}) {
        g->moveTo(1, 1);
        g->lineTo(3, 2);
    }
    // A negative width and a fractional height are recorded exactly as the traced lines would be,
    // corner for corner.
    rects.drawRect(2.5, 3, -4, 0.25);  // joins the path in progress
    trace(2.5, 3, -4, 0.25);
    for (Graphics* g : {&rects, &traced}) g->lineStyle(1, 0xFF0000);
    rects.drawRect(0.1, 0.2, 16, 16);  // a new path after the style
    trace(0.1, 0.2, 16, 16);
    rects.drawRect(-7, 1e6, 6, 6);
    trace(-7, 1e6, 6, 6);
    // The pen stands where the trace's last move left it, at the rectangle's corner (-7, 1e6).
    for (Graphics* g : {&rects, &traced}) g->lineTo(4, 4);  // from the pen the rectangle left

    // Commands must match in number and, one by one, in kind, first and count.
    ASSERT_EQ(rects.commands().size(), traced.commands().size());
    for (std::size_t i = 0; i < rects.commands().size(); ++i) {
        EXPECT_EQ(rects.commands()[i].kind, traced.commands()[i].kind) << i;
        EXPECT_EQ(rects.commands()[i].first, traced.commands()[i].first) << i;
        EXPECT_EQ(rects.commands()[i].count, traced.commands()[i].count) << i;
    }
    ASSERT_EQ(rects.pathOps().size(), traced.pathOps().size());
    for (std::size_t i = 0; i < rects.pathOps().size(); ++i) {
        const Graphics::PathOp& a = rects.pathOps()[i];
        const Graphics::PathOp& b = traced.pathOps()[i];
        // The close of each rectangle is where the tracing moved back to its corner.
        const bool close = a.kind == Graphics::PathOp::Close;
        EXPECT_EQ(close ? Graphics::PathOp::Move : a.kind, b.kind) << i;
        // A Close carries six zero coordinates, while the traced Move carries the corner, so
        // coordinates are compared only for the other ops.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(a.p[k], close ? 0.0 : b.p[k]) << i << ", " << k;
    }
}

TEST(Graphics, TranslucentFillIgnoresTheColoursAlphaByte) {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(int(0xFF00FF00), 0.5);
    s->get_graphics()->drawRect(0, 0, 4, 4);
    s->get_graphics()->endFill();
    // The 0xFF in the colour's top byte has no effect: alpha 0.5 blends pure green over black to
    // about 0x80, and `near` allows one step per channel for rounding.
    EXPECT_TRUE(near(px(render(s), 1, 1), 0xFF008000));
}

TEST(Graphics, FillsThatAreNeverEndedStillRender) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    g.beginFill(0x0000FF);
    g.drawCircle(4, 4, 3);
    // A second `beginFill` starts a new fill while the first is still open; both shapes must
    // appear.
    g.beginFill(0x00FF00);
    g.drawRect(10, 10, 4, 4);  // no endFill
    auto b = render(s);
    EXPECT_EQ(px(b, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(px(b, 11, 11), 0xFF00FF00u);
}

TEST(Graphics, CirclesAndRoundRectsAreRound) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    g.beginFill(0xFFFFFF);
    g.drawCircle(8, 8, 6);
    auto circle = render(s);
    EXPECT_EQ(px(circle, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(px(circle, 3, 8), 0xFFFFFFFFu);
    // (2, 2) lies about 8.5 from the centre (8, 8), beyond the radius of 6.
    EXPECT_EQ(px(circle, 2, 2), 0xFF000000u);  // the corner of the bounding box stays empty

    // The round rectangle is drawn on the same sprite, so only `clear` keeps the circle out of
    // this render.
    g.clear();
    g.beginFill(0xFFFFFF);
    g.drawRoundRect(0, 0, 16, 16, 12, 12);
    g.endFill();
    auto rr = render(s);
    // With 12 by 12 corner ellipses, the corner pixel is cut away while the edge midpoints stay
    // filled.
    EXPECT_EQ(px(rr, 0, 0), 0xFF000000u);
    EXPECT_EQ(px(rr, 8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px(rr, 0, 8), 0xFFFFFFFFu);
}

TEST(Graphics, LinesAndCurves) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    g.lineStyle(2, 0xFFFFFF, 1);
    g.moveTo(1, 8);
    g.lineTo(15, 8);
    auto b = render(s);
    // A 2-pixel line along y = 8 lights rows 7 and 8; row 5 is clear of it.
    EXPECT_EQ(px(b, 8, 7), 0xFFFFFFFFu);
    EXPECT_EQ(px(b, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(px(b, 8, 5), 0xFF000000u);

    // A quadratic curve from (0, 14) through control (8, -2) to (16, 14) peaks at y = 6.
    g.clear();
    g.lineStyle(1, 0xFFFFFF);
    g.moveTo(0, 14);
    g.curveTo(8, -2, 16, 14);
    auto c = render(s);
    EXPECT_NE(px(c, 8, 6), 0xFF000000u);
    // Row 2 lies toward the control point and row 12 lies below the peak; the curve passes through
    // neither at x = 8.
    EXPECT_EQ(px(c, 8, 2), 0xFF000000u);
    EXPECT_EQ(px(c, 8, 12), 0xFF000000u);
}

TEST(Graphics, LineScaleModeNoneKeepsThicknessUnderScaling) {
    auto width = [](const std::string& mode) {
        auto s = rt::make<Sprite>();
        s->get_graphics()->lineStyle(2, 0xFFFFFF, 1, false, mode);
        s->get_graphics()->moveTo(0, 4);
        s->get_graphics()->lineTo(8, 4);
        // The scale of 4 puts the line at y = 16 of the 32 by 32 output, and the lit pixels in
        // column 16 give the drawn thickness.
        auto b = render(s, 32, 32, rt::make<Matrix>(4, 0, 0, 4, 0, 0));
        int lit = 0;
        for (int y = 0; y < 32; ++y)
            if (px(b, 16, y) != 0xFF000000u) ++lit;
        return lit;
    };
    // NONE keeps the 2 pixels; NORMAL scales them by 4 to 8.
    EXPECT_EQ(width(LineScaleMode::NONE), 2);
    EXPECT_EQ(width(LineScaleMode::NORMAL), 8);
}

TEST(Graphics, BitmapFillRepeatsFromTheShapesOrigin) {
    // A 2 by 2 checker: red, with blue at (1, 0) and (0, 1).
    auto tex = rt::make<BitmapData>(2, 2, true, int(0xFFFF0000));
    tex->setPixel32(1, 0, int(0xFF0000FF));
    tex->setPixel32(0, 1, int(0xFF0000FF));
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginBitmapFill(tex, nullptr, true, false);
    s->get_graphics()->drawRect(0, 0, 8, 8);
    s->get_graphics()->endFill();
    auto b = render(s);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(px(b, x, y), px(tex, x % 2, y % 2)) << x << "," << y;
    EXPECT_EQ(px(b, 8, 0), 0xFF000000u);
}

TEST(Graphics, ClearRemovesShapesAndTilesAndBoundsFollowContent) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    double x0, y0, x1, y1;
    // Empty graphics report no bounds.
    EXPECT_FALSE(g.bounds(x0, y0, x1, y1));
    g.beginFill(0xFFFFFF);
    g.drawRect(2, 3, 10, 20);
    ASSERT_TRUE(g.bounds(x0, y0, x1, y1));
    // The bounds run from (2, 3) to (2 + 10, 3 + 20) = (12, 23).
    EXPECT_EQ(x0, 2);
    EXPECT_EQ(y1, 23);
    auto sheet = rt::make<nme::display::Tilesheet>(rt::make<BitmapData>(4, 4, true, -1));
    sheet->addTileRect(rt::make<nme::geom::Rectangle>(0, 0, 4, 4));
    // Adds a tile, so `clear` must also empty `quads()`.
    g.drawTiles(sheet, {0, 0, 0}, false, 0);
    g.clear();
    EXPECT_TRUE(g.empty());
    EXPECT_TRUE(g.quads().empty());
    EXPECT_EQ(px(render(s), 3, 4), 0xFF000000u);
}

TEST(Graphics, NonFiniteArgumentsAreIgnored) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    g.beginFill(0xFFFFFF);
    // Each call with a NaN or infinite argument leaves the 4 by 4 area unpainted: only the later
    // red 2 by 2 rectangle shows, and (3, 3) stays black.
    g.drawRect(nan, 0, 4, 4);
    g.drawCircle(4, 4, inf);
    g.drawRoundRect(0, 0, 4, 4, nan);
    g.lineTo(inf, 3);
    g.beginFill(0xFF0000);
    g.drawRect(0, 0, 2, 2);
    auto b = render(s);
    EXPECT_EQ(px(b, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(px(b, 3, 3), 0xFF000000u);
}
