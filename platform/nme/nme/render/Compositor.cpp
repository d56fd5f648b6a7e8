#include "nme/render/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "nme/display/Bitmap.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/render/Pixels.h"
#include "nme/render/TileRenderer.h"
#include "nme/render/VectorCache.h"
#include "nme/text/TextField.h"

namespace nme::render {

using display::Affine;
using display::BitmapData;
using display::DisplayObject;
using display::Graphics;

namespace {

// Per channel c' = c × multiplier + offset (offsets in 0..255 units), as ColorTransform.
struct ColorXf {
    double rm = 1, gm = 1, bm = 1, am = 1, ro = 0, go = 0, bo = 0, ao = 0;

    static ColorXf from(const geom::ColorTransform* t) {
        if (!t) return {};
        return {t->redMultiplier, t->greenMultiplier, t->blueMultiplier, t->alphaMultiplier,
                t->redOffset,     t->greenOffset,     t->blueOffset,     t->alphaOffset};
    }
    static ColorXf alpha(double a) {
        ColorXf c;
        c.am = a;
        return c;
    }
    // This transform followed by `o`.
    ColorXf then(const ColorXf& o) const {
        return {rm * o.rm, gm * o.gm, bm * o.bm, am * o.am, ro * o.rm + o.ro, go * o.gm + o.go, bo * o.bm + o.bo,
                ao * o.am + o.ao};
    }
    bool alphaOnly() const { return rm == 1 && gm == 1 && bm == 1 && ro == 0 && go == 0 && bo == 0 && ao == 0; }
    bool invisible() const { return !(am > 0) && !(ao > 0); }
    static double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
    // A straight colour (channels 0..1) through the transform.
    void apply(double& r, double& g, double& b, double& a) const {
        r = clamp01(r * rm + ro / 255);
        g = clamp01(g * gm + go / 255);
        b = clamp01(b * bm + bo / 255);
        a = clamp01(a * am + ao / 255);
    }
    // A drawing colour (0xRRGGBB and its alpha) through the transform; false when nothing shows.
    bool paint(std::uint32_t rgb, double alpha, double& r, double& g, double& b, double& a) const {
        r = ((rgb >> 16) & 0xFF) / 255.0;
        g = ((rgb >> 8) & 0xFF) / 255.0;
        b = (rgb & 0xFF) / 255.0;
        a = alpha;
        apply(r, g, b, a);
        return a > 0;
    }
};

cairo_matrix_t toCairo(const Affine& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

bool finiteAffine(const Affine& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

Affine fromMatrix(const geom::Matrix* m) {
    if (!m) return {};
    return {m->a, m->b, m->c, m->d, m->tx, m->ty};
}

// A copy of the bitmap with the colour transform applied in straight ARGB.
rt::Ref<BitmapData> transformedCopy(const BitmapData& bd, const ColorXf& ct) {
    rt::Ref<BitmapData> copy = bd.clone();
    std::uint32_t* px = copy->pixels();
    for (int y = 0; y < copy->get_height(); ++y) {
        std::uint32_t* row = px + std::size_t(y) * copy->stride();
        for (int x = 0; x < copy->get_width(); ++x) {
            std::uint32_t c = unpremultiply(row[x]);
            double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0,
                   a = (c >> 24) / 255.0;
            ct.apply(r, g, b, a);
            auto to8 = [](double v) { return std::uint32_t(roundToInt(v * 255)); };
            row[x] = premultiply((to8(a) << 24) | (to8(r) << 16) | (to8(g) << 8) | to8(b));
        }
    }
    copy->markDirty();
    return copy;
}

struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Consecutive path commands of a Graphics and the pen position before them.
struct PathRun {
    std::size_t first, count;
    double penX, penY;
    const Graphics::Command* line;
};

// One fill (style: Fill or BitmapFill) or stroke (style: LineStyle) of a Graphics over `count` runs.
struct Paint {
    const Graphics::Command* style;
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
void walk(const Graphics& gfx, OnPaint&& paint, OnTiles&& tiles) {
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
        if (fill && !fillRuns.empty()) paint(Paint{fill, false, fillRuns.data(), fillRuns.size()});
        for (std::size_t i = 0; i < lineRuns.size();) {
            std::size_t j = i;
            while (j < lineRuns.size() && lineRuns[j].line == lineRuns[i].line) ++j;
            paint(Paint{lineRuns[i].line, true, lineRuns.data() + i, j - i});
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
                for (std::size_t i = c.first; i < c.first + c.count; ++i) {
                    const Graphics::PathOp& op = ops[i];
                    if (op.kind == Graphics::PathOp::Move || op.kind == Graphics::PathOp::Line) {
                        penX = op.p[0];
                        penY = op.p[1];
                    } else if (op.kind == Graphics::PathOp::Cubic) {
                        penX = op.p[4];
                        penY = op.p[5];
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

// The box of points placed by a transform, in target pixels.
struct DeviceBox {
    const Affine& m;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;

    void add(double x, double y) {
        const double dx = m.mapX(x, y), dy = m.mapY(x, y);
        x0 = std::min(x0, dx);
        y0 = std::min(y0, dy);
        x1 = std::max(x1, dx);
        y1 = std::max(y1, dy);
    }
    // The whole pixels it touches, widened by the pads, inside `clip`; all of `clip` when the
    // sums are not finite.
    Box pixels(double padX, double padY, const Box& clip) const {
        if (x0 > x1) return {clip.x0, clip.y0, clip.x0, clip.y0};
        const double l = std::floor(x0 - padX), t = std::floor(y0 - padY), r = std::ceil(x1 + padX),
                     b = std::ceil(y1 + padY);
        if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return clip;
        auto inside = [](double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); };
        return {inside(l, clip.x0, clip.x1), inside(t, clip.y0, clip.y1), inside(r, clip.x0, clip.x1),
                inside(b, clip.y0, clip.y1)};
    }
};

// Sets the paint's runs as the current path of `cr`; with `box`, also adds every point (control
// points included, which bound their curves) to it.
void buildPath(cairo_t* cr, const Graphics& gfx, const Paint& p, DeviceBox* box) {
    const auto& ops = gfx.pathOps();
    cairo_new_path(cr);
    for (const PathRun* run = p.runs; run != p.runs + p.count; ++run) {
        cairo_move_to(cr, run->penX, run->penY);
        if (box) box->add(run->penX, run->penY);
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
            if (box && op.kind != Graphics::PathOp::Close)
                for (int k = 0; k < (op.kind == Graphics::PathOp::Cubic ? 6 : 2); k += 2) box->add(op.p[k], op.p[k + 1]);
        }
    }
}

// Hairlines and unscaled lines keep their width in target pixels.
bool unscaled(const Graphics::Command& line) { return line.thickness == 0 || line.scaleNone; }
double lineWidth(const Graphics::Command& line) { return line.thickness == 0 ? 1 : line.thickness; }

// Strokes the current path of `cr` in the line style, with the source already set.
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

// An alpha-only image of the given size, all zero, kept for the coverage captures of this thread.
cairo_surface_t* coverageScratch(int width, int height) {
    struct Scratch {
        cairo_surface_t* surface = nullptr;
        ~Scratch() {
            if (surface) cairo_surface_destroy(surface);
        }
    };
    thread_local Scratch scratch;
    cairo_surface_t*& s = scratch.surface;
    if (s && cairo_image_surface_get_width(s) == width && cairo_image_surface_get_height(s) == height) return s;
    if (s) cairo_surface_destroy(s);
    s = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        s = nullptr;
    }
    return s;
}

class Renderer {
public:
    Renderer(BitmapData& target, const Box& clip) : _target(target), _clip(clip) {
        _cr = cairo_create(target.surface());
        cairo_rectangle(_cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
        cairo_clip(_cr);
    }
    ~Renderer() {
        cairo_destroy(_cr);
        cairo_surface_flush(_target.surface());
        // Caches built on the pixels (tile coverage) must see what cairo drew.
        _target.markDirty();
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    cairo_t* cr() const { return _cr; }
    void setMaskPass(bool v) { _maskPass = v; }

    // Fills the clip box with `colour` before the first thing is painted, unless that first
    // thing is opaque tiles that overwrite the whole box anyway.
    void fillFirst(std::uint32_t colour) {
        _fillPending = true;
        _fillColour = colour;
    }
    // Does the pending fill now.
    void settle() {
        if (!_fillPending) return;
        _fillPending = false;
        _target.fill(_clip.x0, _clip.y0, _clip.x1, _clip.y1, _fillColour);
    }

    void collectMasks(const DisplayObject& o) {
        if (o.get_mask() && o.get_mask().get() != &o) _masks.push_back(o.get_mask().get());
        if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o))
            for (const auto& child : c->children())
                if (child) collectMasks(*child);
    }

    // `root`: `m` and `ct` already place the object (its own transform, alpha and visibility
    // are not applied).
    void object(const DisplayObject& o, const Affine& m, const ColorXf& ct, bool root) {
        Affine mm = m;
        ColorXf c = ct;
        if (!root) {
            if (!o.get_visible()) return;
            if (!_maskPass && std::find(_masks.begin(), _masks.end(), &o) != _masks.end()) return;
            mm = o.localAffine().then(m);
            c = ColorXf::alpha(o.get_alpha()).then(ct);
        }
        if (c.invisible() || !finiteAffine(mm)) return;
        const DisplayObject* mask = o.get_mask().get();
        if (!root && mask && mask != &o)
            masked(o, *mask, mm, c);
        else
            self(o, mm, c);
    }

    // Indexed, each child held while it draws, rather than a copy of the list per frame: nothing
    // here should change the list, but if something did, no child would be freed under us.
    void children(const display::DisplayObjectContainer& c, const Affine& m, const ColorXf& ct) {
        for (std::size_t i = 0; i < c.children().size(); ++i)
            if (const rt::Ref<DisplayObject> child = c.children()[i]) object(*child, m, ct, false);
    }

    void bitmap(const BitmapData& source, const Affine& m, const ColorXf& ct, bool smooth) {
        if (!source.surface() || ct.invisible() || !finiteAffine(m)) return;
        rt::Ref<BitmapData> keep;
        const BitmapData* bd = &source;
        // Drawing a bitmap into itself reads a snapshot.
        if (bd == &_target) {
            keep = bd->clone();
            bd = keep.get();
        }
        double alpha = 1;
        if (ct.alphaOnly()) {
            alpha = ColorXf::clamp01(ct.am);
        } else {
            keep = transformedCopy(*bd, ct);
            bd = keep.get();
        }
        Affine inv = m.inverse();
        if (inv.a == 0 && inv.b == 0 && inv.c == 0 && inv.d == 0) return;
        cairo_surface_flush(bd->surface());
        cairo_pattern_t* p = cairo_pattern_create_for_surface(bd->surface());
        cairo_matrix_t pm = toCairo(inv);
        cairo_pattern_set_matrix(p, &pm);
        cairo_pattern_set_filter(p, smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
        cairo_set_source(_cr, p);
        settle();
        if (alpha >= 1)
            cairo_paint(_cr);
        else
            cairo_paint_with_alpha(_cr, alpha);
        cairo_set_source_rgb(_cr, 0, 0, 0);
        cairo_pattern_destroy(p);
    }

private:
    void self(const DisplayObject& o, const Affine& m, const ColorXf& ct) {
        if (auto* s = dynamic_cast<const display::Sprite*>(&o)) {
            if (s->get_graphics()) graphics(*s->get_graphics(), m, ct);
        } else if (auto* b = dynamic_cast<const display::Bitmap*>(&o)) {
            if (b->get_bitmapData()) bitmap(*b->get_bitmapData(), m, ct, b->get_smoothing());
        } else if (auto* t = dynamic_cast<const text::TextField*>(&o)) {
            text(*t, m, ct);
        }
        if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o)) children(*c, m, ct);
    }

    void masked(const DisplayObject& o, const DisplayObject& mask, const Affine& m, const ColorXf& ct) {
        int w = _target.get_width(), h = _target.get_height();
        auto content = rt::make<BitmapData>(w, h, true, 0);
        auto coverage = rt::make<BitmapData>(w, h, true, 0);
        {
            Renderer sub(*content, _clip);
            sub._masks = _masks;
            sub.self(o, m, ct);
        }
        {
            // The mask keeps its own place in the tree, seen from the masked object.
            Affine maskToTarget = mask.concatenatedAffine().then(o.concatenatedAffine().inverse()).then(m);
            Renderer sub(*coverage, _clip);
            sub._maskPass = true;
            sub.object(mask, maskToTarget, ColorXf{}, true);
        }
        settle();
        cairo_set_source_surface(_cr, content->surface(), 0, 0);
        cairo_mask_surface(_cr, coverage->surface(), 0, 0);
        cairo_set_source_rgb(_cr, 0, 0, 0);
    }

    void text(const text::TextField& t, const Affine& m, const ColorXf& ct) {
        const text::TextLayout& layout = t.layout();
        if (layout.lines.empty()) return;
        double r, g, b, a;
        if (!ct.paint(layout.style.color, 1, r, g, b, a)) return;
        settle();
        // A field that is only moved blends its kept coverage straight into the pixels: cairo
        // would allocate for every such draw.
        if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 &&
            layout.blend(_target.pixels(), _target.get_width(), _target.get_height(), _target.stride(), _clip.x0,
                         _clip.y0, _clip.x1, _clip.y1, m.tx, m.ty, t.get_width(), t.get_height(), r, g, b, a))
            return;
        cairo_save(_cr);
        cairo_matrix_t cm = toCairo(m);
        cairo_set_matrix(_cr, &cm);
        layout.draw(_cr, t.get_width(), t.get_height(), r, g, b, a);
        cairo_restore(_cr);
    }

    // Draws the recorded commands: from the coverage kept of them when they are solid fills and
    // strokes drawn unchanged again (see VectorCache), otherwise through cairo.
    void graphics(const Graphics& gfx, const Affine& m, const ColorXf& ct) {
        if (gfx.empty()) return;
        VectorCache& cache = gfx.rasterCache();
        VectorCache::Use use =
            cache.use(gfx, m, _clip.x0, _clip.y0, _clip.x1, _clip.y1, _target.get_width(), _target.get_height());
        if (use == VectorCache::Use::Capture && !capture(gfx, m, cache)) use = VectorCache::Use::Direct;
        if (use == VectorCache::Use::Replay || use == VectorCache::Use::Capture) {
            replay(gfx, cache, ct);
            return;
        }
        const cairo_matrix_t cm = toCairo(m);
        walk(
            gfx,
            [&](const Paint& p) {
                cairo_save(_cr);
                cairo_set_matrix(_cr, &cm);
                buildPath(_cr, gfx, p, nullptr);
                if (p.stroke) {
                    strokeLine(*p.style, ct);
                } else {
                    cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_EVEN_ODD);
                    paintFill(*p.style, ct);
                }
                cairo_new_path(_cr);
                cairo_restore(_cr);
            },
            [&](const Graphics::Command& c) { tiles(gfx, c, m, ct); });
    }

    // Takes the coverage of every fill and stroke of `gfx` into the cache, drawn as cairo would
    // draw them into the target, but into an alpha-only image of the target's size. False when
    // the commands are not all solid fills and strokes, the target is too large, or too many runs
    // came out.
    bool capture(const Graphics& gfx, const Affine& m, VectorCache& cache) {
        bool solid = std::int64_t(_target.get_width()) * _target.get_height() <= VectorCache::MAX_TARGET_PIXELS;
        for (const Graphics::Command& c : gfx.commands())
            solid = solid && c.kind != Graphics::Command::BitmapFill && c.kind != Graphics::Command::Tiles;
        cairo_surface_t* scratch = solid ? coverageScratch(_target.get_width(), _target.get_height()) : nullptr;
        if (!scratch) {
            cache.endCapture(false);
            return false;
        }
        std::uint8_t* bytes = cairo_image_surface_get_data(scratch);
        const int stride = cairo_image_surface_get_stride(scratch);
        cairo_t* cr = cairo_create(scratch);
        cairo_rectangle(cr, _clip.x0, _clip.y0, _clip.x1 - _clip.x0, _clip.y1 - _clip.y0);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        const cairo_matrix_t cm = toCairo(m);
        bool complete = true;
        cache.beginCapture();
        walk(
            gfx,
            [&](const Paint& p) {
                if (!complete) return;
                cairo_save(cr);
                cairo_set_matrix(cr, &cm);
                DeviceBox box{m};
                buildPath(cr, gfx, p, &box);
                double padX = 0, padY = 0;
                if (p.stroke) {
                    const double half = lineWidth(*p.style) / 2;
                    if (unscaled(*p.style)) {
                        padX = padY = half;
                    } else {
                        padX = half * std::hypot(m.a, m.c);
                        padY = half * std::hypot(m.b, m.d);
                    }
                    stroke(cr, *p.style);
                } else {
                    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                    cairo_fill(cr);
                }
                cairo_new_path(cr);
                cairo_restore(cr);
                cairo_surface_flush(scratch);
                // Antialiasing reaches a pixel past the geometry; one more for rounding.
                const Box b = box.pixels(padX + 2, padY + 2, _clip);
                const auto command = std::uint32_t(p.style - gfx.commands().data());
                complete = cache.take(command, bytes, stride, b.x0, b.y0, b.x1, b.y1);
                cairo_surface_mark_dirty_rectangle(scratch, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            },
            [](const Graphics::Command&) {});  // none: refused above
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cache.endCapture(complete && drawn);
        return complete && drawn;
    }

    // Blends every fill and stroke from the coverage kept of it, in the colour of its command now.
    void replay(const Graphics& gfx, const VectorCache& cache, const ColorXf& ct) {
        const auto& commands = gfx.commands();
        const VectorCache::Span* spans = cache.spans().data();
        bool touched = false;
        for (const VectorCache::Paint& p : cache.paints()) {
            const Graphics::Command& style = commands[p.command];
            double r, g, b, a;
            if (!ct.paint(style.color, style.alpha, r, g, b, a)) continue;
            settle();
            if (!touched) {
                cairo_surface_flush(_target.surface());
                touched = true;
            }
            VectorCache::blend(_target.pixels(), _target.stride(), spans + p.first, p.count,
                               VectorCache::solidPixel(r, g, b, a));
        }
        if (touched) _target.markDirty();
    }

    void paintFill(const Graphics::Command& fill, const ColorXf& ct) {
        if (fill.kind == Graphics::Command::Fill) {
            double r, g, b, a;
            if (!ct.paint(fill.color, fill.alpha, r, g, b, a)) return;
            settle();
            cairo_set_source_rgba(_cr, r, g, b, a);
            cairo_fill(_cr);
            return;
        }
        if (!fill.bitmap || !fill.bitmap->surface()) return;
        rt::Ref<BitmapData> keep;
        const BitmapData* bd = fill.bitmap.get();
        if (bd == &_target || !ct.alphaOnly()) {
            keep = ct.alphaOnly() ? bd->clone() : transformedCopy(*bd, ct);
            bd = keep.get();
        }
        double alpha = ct.alphaOnly() ? ColorXf::clamp01(ct.am) : 1;
        if (!(alpha > 0)) return;
        Affine fm{fill.m[0], fill.m[1], fill.m[2], fill.m[3], fill.m[4], fill.m[5]};
        Affine inv = fm.inverse();
        if (inv.a == 0 && inv.b == 0 && inv.c == 0 && inv.d == 0) return;
        cairo_surface_flush(bd->surface());
        cairo_pattern_t* p = cairo_pattern_create_for_surface(bd->surface());
        cairo_matrix_t pm = toCairo(inv);
        cairo_pattern_set_matrix(p, &pm);
        cairo_pattern_set_filter(p, fill.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(p, fill.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_set_source(_cr, p);
        settle();
        if (alpha >= 1) {
            cairo_fill(_cr);
        } else {
            cairo_save(_cr);
            cairo_clip(_cr);
            cairo_paint_with_alpha(_cr, alpha);
            cairo_restore(_cr);
        }
        cairo_set_source_rgb(_cr, 0, 0, 0);
        cairo_pattern_destroy(p);
    }

    void strokeLine(const Graphics::Command& line, const ColorXf& ct) {
        double r, g, b, a;
        if (!ct.paint(line.color, line.alpha, r, g, b, a)) return;
        settle();
        cairo_set_source_rgba(_cr, r, g, b, a);
        stroke(_cr, line);
    }

    void tiles(const Graphics& gfx, const Graphics::Command& c, const Affine& m, const ColorXf& ct) {
        if (!c.sheet || !c.sheet->image() || c.sheet->image()->get_width() <= 0) return;
        rt::Ref<display::Tilesheet> sheet = c.sheet;
        // Tiles cut from the bitmap being drawn into read a snapshot.
        if (sheet->image().get() == &_target) return;
        cairo_surface_flush(_target.surface());
        cairo_surface_flush(sheet->image()->surface());
        PixelTarget pt{_target.pixels(), _target.stride(), _clip.x0, _clip.y0, _clip.x1, _clip.y1};
        TileBatch batch;
        batch.sheet = sheet.get();
        batch.quads = gfx.quads().data() + c.first;
        batch.count = c.count;
        batch.matrix = m;
        batch.tint = {ColorXf::clamp01(ct.rm), ColorXf::clamp01(ct.gm), ColorXf::clamp01(ct.bm), ColorXf::clamp01(ct.am)};
        batch.smooth = c.smooth;
        if (_fillPending && TileRenderer::overwrites(pt, batch)) _fillPending = false;
        settle();
        TileRenderer::draw(pt, batch);
        _target.markDirty();
    }

    BitmapData& _target;
    Box _clip;
    cairo_t* _cr = nullptr;
    std::vector<const DisplayObject*> _masks;
    bool _maskPass = false;
    bool _fillPending = false;
    std::uint32_t _fillColour = 0;
};

}  // namespace

void Compositor::drawInto(BitmapData& target, rt::Object& source, const DrawOptions& options) {
    if (!target.surface()) return;
    const geom::Rectangle* clipRect = options.clipRect;
    const display::BlendMode::Op blend = options.blend;
    const bool smoothing = options.smoothing;
    Box clip{0, 0, target.get_width(), target.get_height()};
    if (clipRect) {
        if (!(clipRect->width > 0) || !(clipRect->height > 0) || !std::isfinite(clipRect->x) ||
            !std::isfinite(clipRect->y))
            return;
        clip = {roundClamp(clipRect->x, 0, clip.x1), roundClamp(clipRect->y, 0, clip.y1),
                roundClamp(clipRect->x + clipRect->width, 0, clip.x1),
                roundClamp(clipRect->y + clipRect->height, 0, clip.y1)};
        if (clip.empty()) return;
    }
    Affine m = fromMatrix(options.matrix);
    ColorXf ct = ColorXf::from(options.colorTransform);
    if (!finiteAffine(m)) return;

    auto render = [&](BitmapData& into) {
        Renderer r(into, clip);
        if (auto* bd = dynamic_cast<BitmapData*>(&source)) {
            r.bitmap(*bd, m, ct, smoothing);
        } else if (auto* o = dynamic_cast<DisplayObject*>(&source)) {
            r.collectMasks(*o);
            if (auto* b = dynamic_cast<display::Bitmap*>(o)) {
                if (b->get_bitmapData()) r.bitmap(*b->get_bitmapData(), m, ct, smoothing || b->get_smoothing());
            } else {
                r.object(*o, m, ct, true);
            }
        }
    };

    if (blend == display::BlendMode::Op::Normal) {
        render(target);
        return;
    }
    // Other modes: draw the source alone, then combine it with the target.
    auto layer = rt::make<BitmapData>(target.get_width(), target.get_height(), true, 0);
    if (&source == &target) {
        // The source is read before anything is written, so the layer is the snapshot.
        rt::Ref<BitmapData> snapshot = target.clone();
        Renderer r(*layer, clip);
        r.bitmap(*snapshot, m, ct, smoothing);
    } else {
        render(*layer);
    }
    cairo_surface_flush(layer->surface());
    {
        cairo_t* cr = cairo_create(target.surface());
        cairo_rectangle(cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
        cairo_clip(cr);
        switch (blend) {
            case display::BlendMode::Op::Invert:
                // Where the source covers, the target's colours turn to their complements.
                cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_mask_surface(cr, layer->surface(), 0, 0);
                break;
            default:
                cairo_set_operator(cr, blend == display::BlendMode::Op::Multiply ? CAIRO_OPERATOR_MULTIPLY
                                       : blend == display::BlendMode::Op::Screen ? CAIRO_OPERATOR_SCREEN
                                                                                 : CAIRO_OPERATOR_ADD);
                cairo_set_source_surface(cr, layer->surface(), 0, 0);
                cairo_paint(cr);
                break;
        }
        cairo_destroy(cr);
    }
    cairo_surface_flush(target.surface());
    target.forceOpaque(clip.x0, clip.y0, clip.x1, clip.y1);
    target.markDirty();
}

void Compositor::renderStage(display::Stage& stage, BitmapData& target) {
    if (!target.surface()) return;
    Renderer r(target, Box{0, 0, target.get_width(), target.get_height()});
    // A full-frame opaque backdrop spares the fill.
    r.fillFirst(0xFF000000u | std::uint32_t(stage.get_color()));
    r.collectMasks(stage);
    r.children(stage, stage.localAffine(), ColorXf{});
    r.settle();
}

}  // namespace nme::render
