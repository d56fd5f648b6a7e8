#include "nme/render/GraphicsWalk.h"

#include <algorithm>

namespace nme::render {

using display::Graphics;

namespace {

// Hairlines and unscaled lines keep their width in target pixels.
bool unscaled(const Graphics::Command& line) { return line.thickness == 0 || line.scaleNone; }
double lineWidth(const Graphics::Command& line) { return line.thickness == 0 ? 1 : line.thickness; }

// Cairo keeps device coordinates in 24.8 fixed point, so they wrap past ±2^23; a box inside
// ±2^22 leaves room for everything stroking and rounding add.
constexpr double REACH = double(1 << 22);

}  // namespace

void buildPath(cairo_t* cr, const Graphics& gfx, const GraphicsPaint& p) {
    const auto& ops = gfx.pathOps();
    cairo_new_path(cr);
    for (const PathRun* run = p.runs; run != p.runs + p.count; ++run) {
        cairo_move_to(cr, run->penX, run->penY);
        for (std::size_t i = run->first; i < run->first + run->count; ++i) {
            const Graphics::PathOp& op = ops[i];
            switch (op.kind) {
                case Graphics::PathOp::Move: cairo_move_to(cr, op.p[0], op.p[1]); break;
                case Graphics::PathOp::Line: cairo_line_to(cr, op.p[0], op.p[1]); break;
                case Graphics::PathOp::Cubic:
                    cairo_curve_to(cr, op.p[0], op.p[1], op.p[2], op.p[3], op.p[4], op.p[5]);
                    break;
                case Graphics::PathOp::Close: cairo_close_path(cr); break;
            }
        }
    }
}

void stroke(cairo_t* cr, const Graphics::Command& line) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (unscaled(line)) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, lineWidth(line));
        cairo_stroke(cr);
        cairo_restore(cr);
    } else {
        cairo_set_line_width(cr, line.thickness);
        cairo_stroke(cr);
    }
}

bool paintPixels(const Graphics& gfx, const GraphicsPaint& p, const display::Affine& m, const PixelBox& clip,
                 PixelBox& box) {
    const auto& ops = gfx.pathOps();
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    bool numbers = true;
    auto add = [&](double x, double y) {
        const double dx = m.mapX(x, y), dy = m.mapY(x, y);
        numbers = numbers && dx == dx && dy == dy;
        x0 = std::min(x0, dx);
        y0 = std::min(y0, dy);
        x1 = std::max(x1, dx);
        y1 = std::max(y1, dy);
    };
    for (const PathRun* run = p.runs; run != p.runs + p.count; ++run) {
        add(run->penX, run->penY);
        for (std::size_t i = run->first; i < run->first + run->count; ++i) {
            const Graphics::PathOp& op = ops[i];
            if (op.kind == Graphics::PathOp::Close) continue;
            for (int k = 0; k < (op.kind == Graphics::PathOp::Cubic ? 6 : 2); k += 2) add(op.p[k], op.p[k + 1]);
        }
    }
    // Coverage stays in the pixels the geometry touches; one more for cairo's rounding to its
    // fixed point.
    double padX = 1, padY = 1;
    if (p.stroke) {
        const double half = lineWidth(*p.style) / 2;
        if (unscaled(*p.style)) {
            padX += half;
            padY += half;
        } else {
            padX += half * std::hypot(m.a, m.c);
            padY += half * std::hypot(m.b, m.d);
        }
    }
    const double l = std::floor(x0 - padX), t = std::floor(y0 - padY), r = std::ceil(x1 + padX),
                 b = std::ceil(y1 + padY);
    // Written so that NaN fails too.
    if (!numbers || !(l >= -REACH && t >= -REACH && r <= REACH && b <= REACH)) return false;
    auto inside = [](double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); };
    box = {inside(l, clip.x0, clip.x1), inside(t, clip.y0, clip.y1), inside(r, clip.x0, clip.x1),
           inside(b, clip.y0, clip.y1)};
    return true;
}

}  // namespace nme::render
