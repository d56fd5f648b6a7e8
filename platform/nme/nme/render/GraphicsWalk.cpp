#include "nme/render/GraphicsWalk.h"

#include <algorithm>
#include <cstring>

namespace nme::render {

using display::Graphics;

namespace {

// Hairlines and unscaled lines keep their width in target pixels.
bool unscaled(const Graphics::Command& line) { return line.thickness == 0 || line.scaleNone; }
double lineWidth(const Graphics::Command& line) { return line.thickness == 0 ? 1 : line.thickness; }

// Cairo keeps device coordinates in 24.8 fixed point, so they wrap past ±2^23; a box inside
// ±2^22 leaves room for everything stroking and rounding add.
constexpr double REACH = double(1 << 22);

// std::hypot, without its cost where one side is 0 (a matrix that does not turn): the same value.
double length(double a, double b) {
    if (b == 0) return std::fabs(a);
    if (a == 0) return std::fabs(b);
    return std::hypot(a, b);
}

// A device coordinate as cairo stores it: times 256 (exact), rounded to nearest, ties to even,
// by the same addition of 1.5 × 2^52 that cairo's conversion makes.
std::int64_t fixedOf(double v) {
    const double t = v * 256.0 + 0x1.8p52;
    return std::int64_t(t - 0x1.8p52);
}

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

void stroke(cairo_t* cr, const Graphics::Command& line, bool capped) {
    if (!capped) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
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

namespace {

// paintPixels from the box of the paint's points, and whether they were all numbers.
bool pixelsOf(const GraphicsPaint& p, const display::Affine& m, const PointBox& points, bool numbers,
              const PixelBox& clip, PixelBox& box, bool& whole) {
    const double x0 = points.x0, y0 = points.y0, x1 = points.x1, y1 = points.y1;
    // Coverage stays in the pixels the geometry touches; one more for cairo's rounding to its
    // fixed point.
    double padX = 1, padY = 1;
    if (p.stroke) {
        const double half = lineWidth(*p.style) / 2;
        if (unscaled(*p.style)) {
            padX += half;
            padY += half;
        } else {
            padX += half * length(m.a, m.c);
            padY += half * length(m.b, m.d);
        }
    }
    const double l = std::floor(x0 - padX), t = std::floor(y0 - padY), r = std::ceil(x1 + padX),
                 b = std::ceil(y1 + padY);
    // Written so that NaN fails too.
    if (!numbers || !(l >= -REACH && t >= -REACH && r <= REACH && b <= REACH)) return false;
    whole = l >= clip.x0 && t >= clip.y0 && r <= clip.x1 && b <= clip.y1;
    auto inside = [](double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); };
    box = {inside(l, clip.x0, clip.x1), inside(t, clip.y0, clip.y1), inside(r, clip.x0, clip.x1),
           inside(b, clip.y0, clip.y1)};
    return true;
}

}  // namespace

bool paintPixels(const Graphics& gfx, const GraphicsPaint& p, const display::Affine& m, const PixelBox& clip,
                 PixelBox& box, bool& whole) {
    const auto& ops = gfx.pathOps();
    PointBox points;
    bool numbers = true;
    auto add = [&](double x, double y) {
        const double dx = m.mapX(x, y), dy = m.mapY(x, y);
        numbers = numbers && dx == dx && dy == dy;
        points.add(dx, dy);
    };
    for (const PathRun* run = p.runs; run != p.runs + p.count; ++run) {
        // A move to the pen followed by a move draws nothing.
        if (run->count == 0 || ops[run->first].kind != Graphics::PathOp::Move) add(run->penX, run->penY);
        for (std::size_t i = run->first; i < run->first + run->count; ++i) {
            const Graphics::PathOp& op = ops[i];
            if (op.kind == Graphics::PathOp::Close) continue;
            for (int k = 0; k < (op.kind == Graphics::PathOp::Cubic ? 6 : 2); k += 2) add(op.p[k], op.p[k + 1]);
        }
    }
    return pixelsOf(p, m, points, numbers, clip, box, whole);
}

bool paintPixels(const GraphicsPaint& p, const display::Affine& m, const PointBox& points, const PixelBox& clip,
                 PixelBox& box, bool& whole) {
    return pixelsOf(p, m, points, true, clip, box, whole);
}

bool pathForm(const Graphics& gfx, const GraphicsPaint& p, const display::Affine& m, std::vector<std::int32_t>& form,
              int& ox, int& oy, PointBox* points) {
    // Only then is a device point the user point plus (tx, ty), one rounding, as cairo makes it.
    if (!(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1)) return false;
    const auto& ops = gfx.pathOps();
    // A move to the pen followed by a move leaves nothing in cairo's path.
    auto movesToPen = [&](const PathRun& run) {
        return run.count == 0 || ops[run.first].kind != Graphics::PathOp::Move;
    };
    auto pointsOf = [](Graphics::PathOp::Kind kind) {
        return kind == Graphics::PathOp::Cubic ? 3 : kind == Graphics::PathOp::Close ? 0 : 1;
    };
    // Sized first and written in place: a form is made for every paint of every capture.
    std::size_t size = p.stroke ? 4 : 1;
    for (const PathRun* run = p.runs; run != p.runs + p.count; ++run) {
        if (movesToPen(*run)) size += 3;
        for (std::size_t i = run->first; i < run->first + run->count; ++i)
            size += 1 + 2 * std::size_t(pointsOf(ops[i].kind));
    }
    form.resize(size);
    std::int32_t* out = form.data();
    // What stroke() reads of a line style; every fill is even-odd.
    if (p.stroke) {
        std::uint64_t bits;
        std::memcpy(&bits, &p.style->thickness, sizeof bits);
        *out++ = 1;
        *out++ = std::int32_t(bits);
        *out++ = std::int32_t(bits >> 32);
        *out++ = p.style->scaleNone ? 1 : 0;
    } else {
        *out++ = 0;
    }
    bool first = true;
    std::int64_t baseX = 0, baseY = 0;
    PointBox box;
    // False when the point is out of reach.
    auto point = [&](double x, double y) {
        const double dx = x + m.tx, dy = y + m.ty;
        // Written so that NaN fails too.
        if (!(std::fabs(dx) < REACH && std::fabs(dy) < REACH)) return false;
        box.add(dx, dy);
        const std::int64_t fx = fixedOf(dx), fy = fixedOf(dy);
        if (first) {
            first = false;
            ox = int(fx >> 8);
            oy = int(fy >> 8);
            baseX = std::int64_t(ox) * 256;
            baseY = std::int64_t(oy) * 256;
        }
        *out++ = std::int32_t(fx - baseX);
        *out++ = std::int32_t(fy - baseY);
        return true;
    };
    for (const PathRun* run = p.runs; run != p.runs + p.count; ++run) {
        if (movesToPen(*run)) {
            *out++ = Graphics::PathOp::Move;
            if (!point(run->penX, run->penY)) return false;
        }
        for (std::size_t i = run->first; i < run->first + run->count; ++i) {
            const Graphics::PathOp& op = ops[i];
            *out++ = op.kind;
            for (int k = 0; k < 2 * pointsOf(op.kind); k += 2)
                if (!point(op.p[k], op.p[k + 1])) return false;
        }
    }
    if (points) *points = box;
    return !first;
}

}  // namespace nme::render
