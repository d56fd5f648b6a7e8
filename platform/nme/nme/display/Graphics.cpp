/*
 * Records drawing calls into three flat arrays: commands, path pieces and tile quads. A Path or
 * Tiles command refers to the range [first, first + count) of the piece or quad array. Successive
 * path calls extend the last Path command rather than adding a new one. Calls that record or clear
 * bump the version counter. The pen position follows the last point so that curveTo can start from
 * it. A call with a coordinate that is not finite is dropped whole, and bounds walks the commands
 * in order.
 */
#include "nme/display/Graphics.h"

#include <algorithm>
#include <cmath>

#include "nme/render/CoverageCache.h"
#include "rt/Numbers.h"

namespace nme::display {

// The braced lists give the same default arguments as the header.
BRIM_REFLECT(Graphics, "nme.display.Graphics") {
    r.method("clear", &Graphics::clear)
        .method("beginFill", &Graphics::beginFill, {1.0})
        .method("beginBitmapFill", &Graphics::beginBitmapFill, {rt::Dynamic(), true, false})
        .method("endFill", &Graphics::endFill)
        .method("moveTo", &Graphics::moveTo)
        .method("lineTo", &Graphics::lineTo)
        .method("curveTo", &Graphics::curveTo)
        .method("drawRect", &Graphics::drawRect)
        .method("drawCircle", &Graphics::drawCircle)
        .method("drawRoundRect", &Graphics::drawRoundRect, {std::numeric_limits<double>::quiet_NaN()})
        .method("lineStyle", &Graphics::lineStyle,
                {std::numeric_limits<double>::quiet_NaN(), 0, 1.0, false, LineScaleMode::NORMAL})
        .constructor<>();
}

namespace {
// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kappa = 0.5522847498307936;

// An empty list counts as finite.
bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

render::CoverageCache& Graphics::coverageCache() const {
    // Made on first use; the member is mutable, so a const Graphics can create it.
    if (!_coverageCache) _coverageCache = std::make_unique<render::CoverageCache>();
    return *_coverageCache;
}

void Graphics::clear() {
    ++_version;
    _commands.clear();
    _ops.clear();
    _quads.clear();
    _penX = _penY = 0;
    // No lines are drawn again until the next lineStyle.
    _lineWidth = std::numeric_limits<double>::quiet_NaN();
}

void Graphics::beginFill(int color, double alpha) {
    ++_version;
    Command& c = _commands.emplace_back(Command::Fill);
    // Only the low 24 bits are kept: 0x12FF0000 becomes 0xFF0000, and -1 becomes 0xFFFFFF.
    c.color = std::uint32_t(color) & 0xFFFFFF;
    // An alpha that is NaN or infinite becomes 1; any other value is clamped into [0, 1].
    c.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void Graphics::beginBitmapFill(const rt::Ref<BitmapData>& bitmap, const rt::Ref<geom::Matrix>& matrix, bool repeat,
                               bool smooth) {
    ++_version;
    Command c(Command::BitmapFill);
    c.bitmap = bitmap;
    if (matrix) {
        double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
        // The matrix's six values are copied now. If any of them is not finite, the identity
        // already in c.m is kept.
        if (finite({m[0], m[1], m[2], m[3], m[4], m[5]})) std::copy(m, m + 6, c.m);
    }
    c.repeat = repeat;
    c.smooth = smooth;
    _commands.push_back(std::move(c));
}

void Graphics::endFill() {
    ++_version;
    _commands.push_back(Command(Command::EndFill));
}

void Graphics::lineStyle(double thickness, int color, double alpha, bool, const std::string& scaleMode) {
    ++_version;
    // Commands are filled in place, as are path pieces.
    Command& c = _commands.emplace_back(Command::LineStyle);
    // Thickness is clamped into [0, 255]. NaN or infinity becomes NaN, which means no lines.
    c.thickness = std::isfinite(thickness) ? std::clamp(thickness, 0.0, 255.0) : std::numeric_limits<double>::quiet_NaN();
    c.color = std::uint32_t(color) & 0xFFFFFF;
    c.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    c.scaleNone = scaleMode == LineScaleMode::NONE;
    _lineWidth = c.thickness;
}

Graphics::PathOp* Graphics::appendOps(std::size_t n, PathOp::Kind kind) {
    ++_version;
    // Consecutive path pieces share one Path command.
    if (_commands.empty() || _commands.back().kind != Command::Path) {
        // A new Path command starts at the current end of the piece array.
        _commands.emplace_back(Command::Path).first = _ops.size();
    }
    // Filled in place: a copy built on the stack first stalls on reading back its narrower stores.
    const std::size_t at = _ops.size();
    _ops.resize(at + n, PathOp{kind, {0, 0, 0, 0, 0, 0}});
    // The returned pointer lasts only until the next append, which may move the array when it
    // grows.
    _commands.back().count += n;
    return _ops.data() + at;
}

void Graphics::addOp(PathOp::Kind kind, std::initializer_list<double> p) {
    // Copies only the values given; the rest stay zero, so Close carries none.
    std::copy(p.begin(), p.end(), appendOps(1, kind)->p);
}

void Graphics::moveTo(double x, double y) {
    // A rejected point leaves the pen where it was.
    if (!finite({x, y})) return;
    addOp(PathOp::Move, {x, y});
    _penX = x;
    _penY = y;
}

void Graphics::lineTo(double x, double y) {
    if (!finite({x, y})) return;
    addOp(PathOp::Line, {x, y});
    _penX = x;
    _penY = y;
}

void Graphics::curveTo(double cx, double cy, double x, double y) {
    if (!finite({cx, cy, x, y})) return;
    // The quadratic as a cubic with control points two thirds of the way to (cx, cy).
    addOp(PathOp::Cubic, {_penX + 2.0 / 3.0 * (cx - _penX), _penY + 2.0 / 3.0 * (cy - _penY), x + 2.0 / 3.0 * (cx - x),
                          y + 2.0 / 3.0 * (cy - y), x, y});
    _penX = x;
    _penY = y;
}

void Graphics::drawRect(double x, double y, double width, double height) {
    if (!finite({x, y, width, height})) return;
    // The five pieces at once: a debug view draws thousands of rectangles a frame.
    PathOp* op = appendOps(5, PathOp::Line);
    const double right = x + width, bottom = y + height;
    op[0].kind = PathOp::Move;
    op[0].p[0] = x;
    op[0].p[1] = y;
    op[1].p[0] = right;
    op[1].p[1] = y;
    op[2].p[0] = right;
    op[2].p[1] = bottom;
    op[3].p[0] = x;
    op[3].p[1] = bottom;
    op[4].kind = PathOp::Close;
    // The pen ends at the starting corner, where the closed outline began.
    _penX = x;
    _penY = y;
}

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight) {
    // Done before the finite check, so the default NaN height is not taken as bad input.
    if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
    if (!finite({x, y, width, height, ellipseWidth, ellipseHeight})) return;
    // Normalise negative sizes so the corners stay inside the box.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    // Radii are half the ellipse size, at most half the box: width 10 with ellipseWidth 30 gives
    // rx = 5.
    double rx = std::clamp(std::abs(ellipseWidth) / 2, 0.0, width / 2);
    double ry = std::clamp(std::abs(ellipseHeight) / 2, 0.0, height / 2);
    // A zero radius on either axis leaves no curve, so a plain rectangle is drawn.
    if (rx == 0 || ry == 0) {
        drawRect(x, y, width, height);
        return;
    }
    double kx = rx * kappa, ky = ry * kappa;
    double r = x + width, b = y + height;
    // The outline starts just right of the top-left corner, runs along the top, then down the
    // right side, then left along the bottom, and finally up the left side. Each corner is a
    // cubic.
    addOp(PathOp::Move, {x + rx, y});
    addOp(PathOp::Line, {r - rx, y});
    addOp(PathOp::Cubic, {r - rx + kx, y, r, y + ry - ky, r, y + ry});
    addOp(PathOp::Line, {r, b - ry});
    addOp(PathOp::Cubic, {r, b - ry + ky, r - rx + kx, b, r - rx, b});
    addOp(PathOp::Line, {x + rx, b});
    addOp(PathOp::Cubic, {x + rx - kx, b, x, b - ry + ky, x, b - ry});
    addOp(PathOp::Line, {x, y + ry});
    addOp(PathOp::Cubic, {x, y + ry - ky, x + rx - kx, y, x + rx, y});
    addOp(PathOp::Close, {});
    _penX = x + rx;
    _penY = y;
}

void Graphics::drawCircle(double x, double y, double radius) {
    if (!finite({x, y, radius})) return;
    // A negative radius draws the same circle as a positive one. The four cubics run from the
    // rightmost point through the bottom, left and top points back to the start.
    double r = std::abs(radius), k = r * kappa;
    addOp(PathOp::Move, {x + r, y});
    addOp(PathOp::Cubic, {x + r, y + k, x + k, y + r, x, y + r});
    addOp(PathOp::Cubic, {x - k, y + r, x - r, y + k, x - r, y});
    addOp(PathOp::Cubic, {x - r, y - k, x - k, y - r, x, y - r});
    addOp(PathOp::Cubic, {x + k, y - r, x + r, y - k, x + r, y});
    addOp(PathOp::Close, {});
    _penX = x + r;
    _penY = y;
}

void Graphics::drawTiles(const rt::Ref<Tilesheet>& sheet, const std::vector<double>& data, bool smooth, int flags) {
    drawTiles(sheet, data.data(), data.size(), smooth, flags);
}

void Graphics::drawTiles(const rt::Ref<Tilesheet>& sheet, const double* data, std::size_t count, bool smooth,
                         int flags) {
    // Nothing is recorded, and the version is not bumped.
    if (!sheet || !data) return;
    ++_version;
    // Each record holds x, y and the tile number, plus one field per flag. Example: TILE_SCALE |
    // TILE_ROTATION | TILE_ALPHA gives 3 + 1 + 1 + 1 = 6.
    std::size_t stride = 3;
    if (flags & TILE_SCALE) stride += 1;
    if (flags & TILE_ROTATION) stride += 1;
    if (flags & TILE_TRANS_2x2) stride += 4;
    if (flags & TILE_RGB) stride += 3;
    if (flags & TILE_ALPHA) stride += 1;

    Command c(Command::Tiles);
    c.sheet = sheet;
    c.smooth = smooth;
    c.first = _quads.size();
    // Grows to at least double the capacity, so repeated calls do not reallocate every time.
    if (const std::size_t needed = _quads.size() + count / stride; needed > _quads.capacity())
        _quads.reserve(std::max(needed, 2 * _quads.capacity()));
    const double tiles = sheet->get_tileCount();
    // A partial record at the end is ignored: 10 values with stride 3 give three quads.
    for (std::size_t i = 0; i + stride <= count; i += stride) {
        const double* v = data + i;
        bool ok = true;
        for (std::size_t k = 0; k < stride; ++k) ok &= std::isfinite(v[k]);  // no branch per value
        // The tile number must lie in [0, tileCount).
        if (!ok || !(v[2] >= 0) || v[2] >= tiles) continue;
        const int tile = rt::toInt(v[2]);
        if (tile != v[2]) continue;  // not a whole number
        // Defaults are the identity 2×2 matrix and colour and alpha factors of 1.
        Quad q{float(v[0]), float(v[1]), 1, 0, 0, 1, 1, 1, 1, 1, tile};
        std::size_t k = 3;
        double scale = 1, rotation = 0;
        if (flags & TILE_SCALE) scale = v[k++];
        if (flags & TILE_ROTATION) rotation = v[k++];
        // When rotation or scale is also given, the 2×2 matrix wins; those values are read only to
        // step past them.
        if (flags & TILE_TRANS_2x2) {
            q.a = float(v[k]);
            q.b = float(v[k + 1]);
            q.c = float(v[k + 2]);
            q.d = float(v[k + 3]);
            k += 4;
        } else if (flags & (TILE_SCALE | TILE_ROTATION)) {
            // The rotation is in radians, as std::cos takes it. Scale and rotation are combined
            // into one matrix.
            double cs = std::cos(rotation), sn = std::sin(rotation);
            q.a = float(cs * scale);
            q.b = float(sn * scale);
            q.c = float(-sn * scale);
            q.d = float(cs * scale);
        }
        if (flags & TILE_RGB) {
            q.red = float(v[k]);
            q.green = float(v[k + 1]);
            q.blue = float(v[k + 2]);
            k += 3;
        }
        if (flags & TILE_ALPHA) q.alpha = float(v[k]);
        _quads.push_back(q);
    }
    c.count = _quads.size() - c.first;
    // A call that yields no quads records no command, although the version was still bumped.
    if (c.count) _commands.push_back(std::move(c));
}

bool Graphics::bounds(double& x0, double& y0, double& x1, double& y1) const {
    bool any = false;
    // Starts from infinities so the first point sets the box.
    x0 = y0 = std::numeric_limits<double>::infinity();
    x1 = y1 = -std::numeric_limits<double>::infinity();
    auto add = [&](double x, double y, double pad) {
        x0 = std::min(x0, x - pad);
        y0 = std::min(y0, y - pad);
        x1 = std::max(x1, x + pad);
        y1 = std::max(y1, y + pad);
        any = true;
    };
    double pad = 0;
    for (const Command& c : _commands) {
        // Half the thickness, and at least half a pixel: a hairline (0) pads by 0.5 and 4 pads by
        // 2. NaN pads by 0. The pad holds for every later piece until the next LineStyle.
        if (c.kind == Command::LineStyle) pad = std::isnan(c.thickness) ? 0 : std::max(c.thickness, 1.0) / 2;
        if (c.kind == Command::Path) {
            for (std::size_t i = c.first; i < c.first + c.count; ++i) {
                const PathOp& op = _ops[i];
                if (op.kind == PathOp::Move || op.kind == PathOp::Line) add(op.p[0], op.p[1], pad);
                // Cubic control points are included; the curve lies inside them, so the box is
                // never too small but may be larger than the curve.
                if (op.kind == PathOp::Cubic)
                    for (int k = 0; k < 6; k += 2) add(op.p[k], op.p[k + 1], pad);
            }
        }
        if (c.kind == Command::Tiles) {
            for (std::size_t i = c.first; i < c.first + c.count; ++i) {
                const Quad& q = _quads[i];
                const Tilesheet::Tile* t = c.sheet->tile(q.tile);
                if (!t) continue;
                double w = t->width, h = t->height;
                for (double u : {0.0, w})
                    for (double v : {0.0, h}) add(q.x + q.a * (u - t->cx) + q.c * (v - t->cy), q.y + q.b * (u - t->cx) + q.d * (v - t->cy), 0);
            }
        }
    }
    return any;
}

}  // namespace nme::display
