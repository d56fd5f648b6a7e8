#pragma once
// The recorded commands of a Graphics as cairo paints them: fills and strokes in order, each over
// its path runs, and the paths and line styles as cairo takes them.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "nme/display/DisplayObject.h"
#include "nme/display/Graphics.h"
#include "nme/render/PixelBox.h"

namespace nme::render {

// Consecutive path commands of a Graphics and the pen position before them.
struct PathRun {
    std::size_t first, count;
    double penX, penY;
    const display::Graphics::Command* line;
};

// One fill (style: Fill or BitmapFill) or stroke (style: LineStyle) of a Graphics over `count` runs.
struct GraphicsPaint {
    const display::Graphics::Command* style;
    bool stroke;
    const PathRun* runs;
    std::size_t count;
};

// The runs of the fill and the lines open at the moment; kept between frames for their
// capacity (a walk never starts inside another).
struct WalkLists {
    std::vector<PathRun> fill, lines;
};

// Calls `paint` for every fill and stroke of `gfx` in the order they are painted, and `tiles` for
// each tile batch: each fill when it ends (or the next fill, a tile batch or the end of the list
// comes), then the lines drawn while it was open, consecutive runs of one style sharing a stroke.
template <class OnPaint, class OnTiles>
void walk(const display::Graphics& gfx, OnPaint&& paint, OnTiles&& tiles) {
    using display::Graphics;
    thread_local WalkLists lists;
    auto& fillRuns = lists.fill;
    auto& lineRuns = lists.lines;
    fillRuns.clear();
    lineRuns.clear();
    const auto& ops = gfx.pathOps();
    const Graphics::Command* fill = nullptr;
    const Graphics::Command* line = nullptr;
    double penX = 0, penY = 0;
    auto flush = [&]() {
        if (fill && !fillRuns.empty()) paint(GraphicsPaint{fill, false, fillRuns.data(), fillRuns.size()});
        for (std::size_t i = 0; i < lineRuns.size();) {
            std::size_t j = i;
            while (j < lineRuns.size() && lineRuns[j].line == lineRuns[i].line) ++j;
            paint(GraphicsPaint{lineRuns[i].line, true, lineRuns.data() + i, j - i});
            i = j;
        }
        fillRuns.clear();
        lineRuns.clear();
    };
    for (const Graphics::Command& c : gfx.commands()) {
        switch (c.kind) {
            case Graphics::Command::Fill:
            case Graphics::Command::BitmapFill:
                flush();
                fill = &c;
                break;
            case Graphics::Command::EndFill:
                flush();
                fill = nullptr;
                break;
            case Graphics::Command::LineStyle: line = std::isnan(c.thickness) ? nullptr : &c; break;
            case Graphics::Command::Path: {
                const PathRun run{c.first, c.count, penX, penY, line};
                if (fill) fillRuns.push_back(run);
                if (line) lineRuns.push_back(run);
                // The pen rests on the last point moved or drawn to: read from the end, as a close
                // leaves it where it was.
                for (std::size_t i = c.first + c.count; i-- > c.first;) {
                    const Graphics::PathOp& op = ops[i];
                    if (op.kind == Graphics::PathOp::Move || op.kind == Graphics::PathOp::Line) {
                        penX = op.p[0];
                        penY = op.p[1];
                        break;
                    }
                    if (op.kind == Graphics::PathOp::Cubic) {
                        penX = op.p[4];
                        penY = op.p[5];
                        break;
                    }
                }
                break;
            }
            case Graphics::Command::Tiles:
                flush();
                tiles(c);
                break;
        }
    }
    flush();
}

// Sets the paint's runs as the current path of `cr`.
void buildPath(cairo_t* cr, const display::Graphics& gfx, const GraphicsPaint& p);

// Strokes the current path of `cr` in the line style, with the source already set. `capped`:
// round caps and joins are set already.
void stroke(cairo_t* cr, const display::Graphics::Command& line, bool capped = false);

// The target pixels a paint placed by `m` can touch, inside `clip`: the box of its points
// (control points included, which bound their curves), widened by a stroke's half width and
// a pixel for rounding. False when some point lies where cairo's fixed-point
// coordinates cannot hold it (they wrap around), or is not a number: the box then says nothing
// of where cairo draws. `whole`: the box lay inside the clip before it was cut to it.
bool paintPixels(const display::Graphics& gfx, const GraphicsPaint& p, const display::Affine& m, const PixelBox& clip,
                 PixelBox& box, bool& whole);
// The same from the box of its points as pathForm found it (all of them numbers).
bool paintPixels(const GraphicsPaint& p, const display::Affine& m, const PointBox& points, const PixelBox& clip,
                 PixelBox& box, bool& whole);

// The paint's path as cairo holds it once placed by a matrix that only moves (`m` is
// (1, 0, 0, 1, tx, ty)), with its line style: the points in cairo's 24.8 fixed point, less the
// whole pixel (ox, oy) of the first one. Two paints with the same form are one shape moved by
// whole pixels, which cairo covers alike. False when `m` does more than move, or a point is out
// of reach (see paintPixels). `points`, when given, takes the box of the points placed, as
// paintPixels would find it.
bool pathForm(const display::Graphics& gfx, const GraphicsPaint& p, const display::Affine& m,
              std::vector<std::int32_t>& form, int& ox, int& oy, PointBox* points = nullptr);

}  // namespace nme::render
