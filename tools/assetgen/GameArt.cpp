/*
 * Paints the game images with cairo. The background is built up in layers. First, value noise is
 * written straight into the pixel buffer. Next, grid lines are stroked over it. Last, circuit
 * traces and rivets are drawn once per tile offset, so anything that crosses an edge reappears on
 * the far side. The noise lattice wraps at every tile edge, so all the layers repeat every
 * kBackgroundTile pixels. The cursor is a character grid drawn through paintPixels, and the
 * falling bar is a gradient with clipped stripes and an outline.
 */
#include "GameArt.h"

#include "PixelArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace assetgen {

namespace {

// Integer hash of a lattice point: fixed, so every build draws the same tile.
double lattice(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8DA6B343u) ^ (static_cast<std::uint32_t>(y) * 0xD8163841u);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // Keeps 16 bits, 0 to 65535, and maps them to the range -1 to 1: 0 gives -1 and 65535 gives 1.
    return (h & 0xFFFF) / 32767.5 - 1.0;
}

// Value noise whose lattice wraps after `cells` cells, so it repeats every kBackgroundTile pixels.
double tiledNoise(int px, int py, int cells, std::uint32_t seed) {
    // Cell width in pixels: with 8 cells each cell is 16 pixels wide, and with 32 cells it is 4.
    const double size = static_cast<double>(kBackgroundTile) / cells;
    const int wx = ((px % kBackgroundTile) + kBackgroundTile) % kBackgroundTile;
    const int wy = ((py % kBackgroundTile) + kBackgroundTile) % kBackgroundTile;
    // Sampling at pixel centres keeps fx below cells, so x0 stays within 0 to cells - 1. With 8
    // cells the last pixel gives 127.5 / 16 ≈ 7.97, so x0 is 7 and x1 wraps to 0.
    const double fx = (wx + 0.5) / size;
    const double fy = (wy + 0.5) / size;
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    // Smoothstep makes the slope zero at each lattice point, so the cell grid does not show.
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(fx - x0);
    const double ty = smooth(fy - y0);
    const int x1 = (x0 + 1) % cells;
    const int y1 = (y0 + 1) % cells;
    const double top = lattice(x0, y0, seed) * (1 - tx) + lattice(x1, y0, seed) * tx;
    const double bottom = lattice(x0, y1, seed) * (1 - tx) + lattice(x1, y1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

void paintMottledBase(Surface& target) {
    cairo_surface_t* s = target.surface();
    // cairo needs a flush before the pixel data is touched directly, and mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < target.height(); ++y) {
        // Rows are stride bytes apart, so the row pointer is recomputed for each row rather than
        // taken from the width.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < target.width(); ++x) {
            const double n = 0.7 * tiledNoise(x, y, 8, 0x51A7u) + 0.3 * tiledNoise(x, y, 32, 0x0C3Bu);
            // Both noise terms lie within -1 to 1 and their weights sum to 1, so the grey stays
            // between 62 and 86; the clamp only guards the byte range.
            const auto g = static_cast<std::uint32_t>(std::lround(std::clamp(74.0 + 12.0 * n, 0.0, 255.0)));
            row[x] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    }
    cairo_surface_mark_dirty(s);
}

// Straight runs: lines that span the whole target at fixed steps, so they repeat by themselves.
void paintGrid(Surface& target) {
    cairo_t* cr = target.cr();
    cairo_set_line_width(cr, 1);
    const auto lines = [&](int step, int offset, double r, double g, double b, double a) {
        cairo_set_source_rgba(cr, r, g, b, a);
        // Runs up to the longer side, so one loop places both the vertical and the horizontal
        // lines on a target that is not square.
        for (int p = offset; p < std::max(target.width(), target.height()); p += step) {
            cairo_move_to(cr, p + 0.5, 0);
            cairo_line_to(cr, p + 0.5, target.height());
            cairo_move_to(cr, 0, p + 0.5);
            cairo_line_to(cr, target.width(), p + 0.5);
        }
        cairo_stroke(cr);
    };
    // Faint lines fall every 16 pixels from 8. Every 64 pixels from 32 there is a dark line, with
    // a light line one pixel up and to the left, forming a ridge.
    lines(16, 8, 1, 1, 1, 0.05);
    lines(64, 32, 0, 0, 0, 0.22);  // shadow under each ridge
    lines(64, 31, 1, 1, 1, 0.13);
}

struct Point {
    double x, y;
};

// Circuit traces in tile coordinates; some leave the tile and come back in on the opposite side.
const std::vector<std::vector<Point>> kTraces = {
    {{6, 44}, {22, 44}, {38, 60}, {52, 60}},
    {{44, 10}, {92, 10}, {108, -6}},
    {{-12, 88}, {14, 88}, {26, 100}, {26, 138}},
    {{74, 70}, {74, 84}, {90, 100}, {142, 100}},
    {{96, 40}, {112, 40}, {112, 58}},
    {{46, 118}, {62, 102}, {80, 102}},
};

void paintTraces(cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const auto& trace : kTraces) {
        // line_to on an empty path acts as move_to. new_sub_path after each trace keeps the next
        // trace from joining it.
        for (const Point& p : trace) cairo_line_to(cr, p.x, p.y);
        cairo_new_sub_path(cr);
    }
    // A dark groove with a lit wire inside it.
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    // stroke_preserve keeps the path, so the thinner, lighter wire is stroked along the same
    // traces on top of the groove.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_stroke(cr);
    for (const auto& trace : kTraces) {
        // Both ends of every trace get a pad: a light disc of radius 3 with a dark centre of
        // radius 1.2.
        for (const Point& end : {trace.front(), trace.back()}) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
            cairo_arc(cr, end.x, end.y, 3, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_arc(cr, end.x, end.y, 1.2, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
}

void paintRivets(cairo_t* cr) {
    // The rivets sit on the 64-pixel ridges. Each is a dark 4-pixel square with a light 3-pixel
    // square over its top-left part.
    for (const auto& [x, y] : {std::pair{31, 31}, std::pair{95, 31}, std::pair{31, 95}, std::pair{95, 95}}) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
        cairo_rectangle(cr, x - 1, y - 1, 4, 4);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
        cairo_rectangle(cr, x - 1, y - 1, 3, 3);
        cairo_fill(cr);
    }
}

}  // namespace

void paintBackground(Surface& target) {
    paintMottledBase(target);
    paintGrid(target);
    // Shapes are drawn once per tile position that can reach the target, including the row and
    // column before it, so a shape that crosses a tile edge continues on the other side.
    cairo_t* cr = target.cr();
    // For a 128-pixel target, ty runs -1, 0 and 1. At 1 the test is 128 < 256; at 2 it is 256 <
    // 256 and stops. This covers traces that reach up to a tile beyond either edge.
    for (int ty = -1; ty * kBackgroundTile < target.height() + kBackgroundTile; ++ty) {
        for (int tx = -1; tx * kBackgroundTile < target.width() + kBackgroundTile; ++tx) {
            // save and restore undo the translate, so each tile offset is measured from the
            // target's origin.
            cairo_save(cr);
            cairo_translate(cr, tx * kBackgroundTile, ty * kBackgroundTile);
            paintTraces(cr);
            paintRivets(cr);
            cairo_restore(cr);
        }
    }
}

void paintCursor(Surface& target) {
    paintPixels(target, 0, 0,
                {
                    ".......o.......",
                    "......oWo......",
                    "......oWo......",
                    ".....ocWco.....",
                    ".....ocWco.....",
                    "....occWcco....",
                    "....ocbWbco....",
                    "...occbWbcco...",
                    "...ocbbWbbco...",
                    "..occbbbbbcco..",
                    "..ocbbbbbbbco..",
                    ".occbbbbbbbcco.",
                    ".ocbbbooobbbco.",
                    "occbbo...obbcco",
                    "ocbbo.yyy.obbco",
                    "oooo...y...oooo",
                },
                {{'o', 0xFF08182Au}, {'W', 0xFFFFFFFFu}, {'c', 0xFF48E0FFu}, {'b', 0xFF1C7FD0u}, {'y', 0xC0FFB030u}});
}

void paintDoom(Surface& target) {
    cairo_t* cr = target.cr();
    const double w = target.width();
    const double h = target.height();

    cairo_pattern_t* heat = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(heat, 0.0, 1.0, 0.78, 0.25);
    cairo_pattern_add_color_stop_rgb(heat, 0.35, 1.0, 0.42, 0.0);
    cairo_pattern_add_color_stop_rgb(heat, 1.0, 0.62, 0.04, 0.02);
    cairo_set_source(cr, heat);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(heat);

    // Hazard stripes, clipped to the bar so its edges stay straight.
    cairo_save(cr);
    // The clip leaves the top and bottom rows without stripes; those rows get their own edge lines
    // below.
    cairo_rectangle(cr, 0, 1, w, h - 2);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0.25, 0, 0, 0.28);
    // Each stripe is a 4-pixel-wide parallelogram leaning at 45 degrees, one every 10 pixels.
    // Starting at -h and running past w + h covers the corners the slant would otherwise leave
    // bare.
    for (double x = -h; x < w + h; x += 10) {
        cairo_move_to(cr, x, h);
        cairo_line_to(cr, x + h, 0);
        cairo_line_to(cr, x + h + 4, 0);
        cairo_line_to(cr, x + 4, h);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);

    cairo_set_source_rgba(cr, 1, 0.95, 0.7, 0.9);
    // A light top edge without its corner pixels. One fill then draws the dark bottom, left and
    // right edges.
    cairo_rectangle(cr, 1, 0, w - 2, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.3, 0.0, 0.0, 0.85);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_rectangle(cr, 0, 0, 1, h - 1);
    cairo_rectangle(cr, w - 1, 0, 1, h - 1);
    cairo_fill(cr);
}

}  // namespace assetgen
