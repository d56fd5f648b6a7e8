#include "nme/render/GraphicsPainter.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "nme/render/BitmapPattern.h"
#include "nme/render/CairoMatrix.h"
#include "nme/render/TileRenderer.h"

namespace nme::render {

using display::Affine;
using display::Graphics;

namespace {

// An alpha-only image of the given size, all zero, kept for the coverage captures of this
// thread. Each capture zeroes what it drew before it ends.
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

// Sets a solid colour (channels 0..1, straight) as the source of `cr`, from sources kept for this
// thread: setting a colour makes cairo a new source each time, and fills and strokes come mostly
// in a few colours, again and again.
void setSolidSource(cairo_t* cr, double red, double green, double blue, double alpha) {
    struct Sources {
        struct Source {
            double r = 0, g = 0, b = 0, a = 0;
            cairo_pattern_t* pattern = nullptr;
        } kept[4];
        std::size_t next = 0;
        ~Sources() {
            for (Source& s : kept)
                if (s.pattern) cairo_pattern_destroy(s.pattern);
        }
    };
    thread_local Sources sources;
    Sources& all = sources;
    for (const Sources::Source& s : all.kept)
        if (s.pattern && s.r == red && s.g == green && s.b == blue && s.a == alpha) {
            cairo_set_source(cr, s.pattern);
            return;
        }
    Sources::Source& s = all.kept[all.next];
    all.next = (all.next + 1) % std::size(all.kept);
    if (s.pattern) cairo_pattern_destroy(s.pattern);
    s = {red, green, blue, alpha, cairo_pattern_create_rgba(red, green, blue, alpha)};
    if (cairo_pattern_status(s.pattern) == CAIRO_STATUS_SUCCESS)
        cairo_set_source(cr, s.pattern);
    else
        cairo_set_source_rgba(cr, red, green, blue, alpha);
}

}  // namespace

void GraphicsPainter::draw(const Graphics& gfx, const Affine& m, const ColorXf& ct) {
    if (gfx.empty()) return;
    CoverageCache& cache = gfx.coverageCache();
    const PixelBox& clip = _t.clip();
    switch (cache.use(gfx, m, clip.x0, clip.y0, clip.x1, clip.y1, _t.bitmap().get_width(), _t.bitmap().get_height())) {
        case CoverageCache::Use::Replay:
            if (replay(gfx, cache, ct)) return;
            capture(gfx, m, ct, cache);
            return;
        case CoverageCache::Use::Capture: capture(gfx, m, ct, cache); return;
        case CoverageCache::Use::Direct: direct(gfx, m, ct); return;
    }
}

void GraphicsPainter::direct(const Graphics& gfx, const Affine& m, const ColorXf& ct) {
    const cairo_matrix_t cm = toCairo(m);
    walk(
        gfx, [&](const GraphicsPaint& p) { paint(gfx, p, cm, ct); },
        [&](const Graphics::Command& c) { tiles(gfx, c, m, ct); });
}

// Each fill and stroke is drawn as cairo would draw it into the target, but into an alpha-only
// image of the target's size, and blended from it while its runs are read. What is drawn for the
// first time, or more than this draw can afford to take, is drawn by cairo into the target
// instead (see CoverageCache::takeNow and affords), placed once for all of them. One that cannot
// be kept (its points out of cairo's reach, too many runs) is drawn by cairo, as is everything
// after it, and the commands are then drawn directly until they change.
void GraphicsPainter::capture(const Graphics& gfx, const Affine& m, const ColorXf& ct, CoverageCache& cache) {
    const display::BitmapData& target = _t.bitmap();
    // A matrix cairo refuses leaves its context drawing nothing more: the direct draw shows that.
    cairo_surface_t* scratch = cairoInvertible(m) ? coverageScratch(target.get_width(), target.get_height()) : nullptr;
    if (!scratch) {
        cache.endCapture(false);
        direct(gfx, m, ct);
        return;
    }
    std::uint8_t* bytes = cairo_image_surface_get_data(scratch);
    const int stride = cairo_image_surface_get_stride(scratch);
    const PixelBox& clip = _t.clip();
    cairo_t* cr = nullptr;  // on the scratch image, made at the first paint taken
    cairo_t* const out = _t.cr();
    bool placed = false;  // `out` placed for the paints drawn directly
    const cairo_matrix_t cm = toCairo(m);
    bool capturing = true;
    thread_local std::vector<std::int32_t> formScratch;
    // Named once: each use of a thread_local by name looks it up again.
    std::vector<std::int32_t>& form = formScratch;
    // The colours of the last two styles seen: strokes and fills of one colour mostly come
    // together or in turns with another (as outlines and marks do), and working one out costs
    // divisions.
    struct Colour {
        std::uint32_t rgb = 0;
        double alpha = std::numeric_limits<double>::quiet_NaN();  // matches no style: none seen yet
        bool shows = false;
        double r = 0, g = 0, b = 0, a = 0;
        std::uint32_t pixel = 0;
        bool of(const Graphics::Command& style) const { return style.color == rgb && style.alpha == alpha; }
    };
    Colour colours[2];
    std::size_t met = 0;  // paints met so far
    cache.beginCapture();
    walk(
        gfx,
        [&](const GraphicsPaint& p) {
            if (capturing) {
                const auto command = std::uint32_t(p.style - gfx.commands().data());
                const std::size_t n = met++;
                // The one seen last is first.
                if (!colours[0].of(*p.style)) {
                    std::swap(colours[0], colours[1]);
                    Colour& c = colours[0];
                    if (!c.of(*p.style)) {
                        c.rgb = p.style->color;
                        c.alpha = p.style->alpha;
                        c.shows = ct.paint(c.rgb, c.alpha, c.r, c.g, c.b, c.a);
                        c.pixel = CoverageCache::solidPixel(c.r, c.g, c.b, c.a);
                    }
                }
                const Colour& colour = colours[0];
                if (!colour.shows) {
                    cache.skip(command);
                    return;
                }
                // A shape is known wherever it is moved by whole pixels. One seen for the first
                // time is only drawn, and needs no more than that. The last draw of these same
                // commands saw it already, unless what it found has changed since: the form is
                // then made only if it is to be kept.
                CoverageCache::Sighting seen;
                bool formMade = false;
                if (const CoverageCache::Sighting* last = cache.sighting(n)) {
                    seen = *last;
                } else {
                    seen.formed = pathForm(gfx, p, m, form, seen.ox, seen.oy, &seen.points);
                    if (seen.formed) seen.found = cache.find(form);
                    formMade = true;
                }
                const bool formed = seen.formed;
                const int ox = seen.ox, oy = seen.oy;
                CoverageCache::Lookup found = seen.found;
                auto makeForm = [&] {
                    if (!formMade) pathForm(gfx, p, m, form, seen.ox, seen.oy, nullptr);
                    formMade = true;
                };
                // Kept, the shape is found by the next draw of these commands without a look.
                auto keepShape = [&](const CoverageCache::Lookup& lookup) {
                    makeForm();
                    seen.found = cache.keep(lookup, form, ox, oy);
                    if (seen.found.shape >= 0) cache.sight(n, seen);
                };
                const bool kept = found.shape >= 0;
                // A kept shape whose runs stay inside the clip once moved is covered as they say,
                // whether or not the clip crosses the box its points could reach: no box is needed.
                if (kept && cache.reuse(command, found, ox, oy, clip)) {
                    blend(cache, cache.paints().back(), colour.pixel);
                    return;
                }
                // Noted only when not blended from kept runs: commands whose paints are all kept
                // are blended again without a capture, so those notes would mostly go unread.
                cache.sight(n, seen);
                // Drawn into the target by cairo, to be taken by a later draw.
                auto defer = [&] {
                    _t.endPixels();
                    if (!placed) {
                        cairo_save(out);
                        cairo_set_matrix(out, &cm);
                        cairo_set_fill_rule(out, CAIRO_FILL_RULE_EVEN_ODD);
                        cairo_set_line_cap(out, CAIRO_LINE_CAP_ROUND);
                        cairo_set_line_join(out, CAIRO_LINE_JOIN_ROUND);
                        placed = true;
                    }
                    buildPath(out, gfx, p);
                    _t.settle();
                    setSolidSource(out, colour.r, colour.g, colour.b, colour.a);
                    if (p.stroke)
                        stroke(out, *p.style, true);
                    else
                        cairo_fill(out);
                    cache.defer();
                };
                if (!kept && !cache.takeNow(formed ? &found : nullptr)) {
                    defer();
                    return;
                }
                PixelBox box;
                bool whole;
                // The points of a paint with a form were placed while it was made.
                if (formed ? paintPixels(p, m, seen.points, clip, box, whole)
                           : paintPixels(gfx, p, m, clip, box, whole)) {
                    // A shape inside the clip is covered alike wherever it is moved inside it; one
                    // the clip cuts only where it was, in the same clip of a target of the same
                    // size. Its form says so (a kind of its own, then those), so that it is kept
                    // and found apart.
                    if (formed && !whole) {
                        makeForm();
                        form[0] += 2;
                        form.insert(form.end(), {ox, oy, clip.x0, clip.y0, clip.x1, clip.y1, target.get_width(),
                                                 target.get_height()});
                        found = cache.find(form);
                    }
                    // (A shape found by its form inside the clip was tried above.)
                    if (formed && !whole && found.shape >= 0 && cache.reuse(command, found, ox, oy, clip)) {
                        blend(cache, cache.paints().back(), colour.pixel);
                        return;
                    }
                    if (!cache.affords(formed ? &found : nullptr, box)) {
                        defer();
                        return;
                    }
                    if (!cr) {
                        cr = cairo_create(scratch);
                        cairo_rectangle(cr, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
                        cairo_clip(cr);
                        cairo_set_source_rgb(cr, 1, 1, 1);
                        // Every fill and stroke is placed alike, and each stroke sets its own width.
                        cairo_set_matrix(cr, &cm);
                        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                    }
                    buildPath(cr, gfx, p);
                    if (p.stroke)
                        stroke(cr, *p.style);
                    else
                        cairo_fill(cr);
                    cairo_surface_flush(scratch);
                    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
                    if (drawn) {
                        _t.settle();
                        _t.beginPixels();
                        display::BitmapData& pixels = _t.bitmap();
                        if (cache.takeBlending(command, bytes, stride, box.x0, box.y0, box.x1, box.y1, pixels.pixels(),
                                               pixels.stride(), colour.pixel)) {
                            cairo_surface_mark_dirty_rectangle(scratch, box.x0, box.y0, box.x1 - box.x0,
                                                               box.y1 - box.y0);
                            if (formed) keepShape(found);
                            return;
                        }
                    }
                    // Zeroes what was drawn whether it keeps the runs or not.
                    const bool took = cache.take(command, bytes, stride, box.x0, box.y0, box.x1, box.y1);
                    cairo_surface_mark_dirty_rectangle(scratch, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
                    if (drawn && took) {
                        if (formed) keepShape(found);
                        blend(cache, cache.paints().back(), colour.pixel);
                        return;
                    }
                }
                capturing = false;
            }
            _t.endPixels();
            paint(gfx, p, cm, ct);
        },
        [](const Graphics::Command&) {});  // none: not a candidate for capture
    if (cr) cairo_destroy(cr);
    if (placed) {
        cairo_new_path(out);
        cairo_restore(out);
    }
    cache.endCapture(capturing);
    _t.endPixels();
}

bool GraphicsPainter::replay(const Graphics& gfx, CoverageCache& cache, const ColorXf& ct) {
    const auto& commands = gfx.commands();
    double r, g, b, a;
    for (const CoverageCache::Paint& p : cache.paints()) {
        const Graphics::Command& style = commands[p.command];
        if (!p.taken && ct.paint(style.color, style.alpha, r, g, b, a)) return false;
    }
    for (const CoverageCache::Paint& p : cache.paints()) {
        const Graphics::Command& style = commands[p.command];
        if (p.taken && ct.paint(style.color, style.alpha, r, g, b, a))
            blend(cache, p, CoverageCache::solidPixel(r, g, b, a));
    }
    _t.endPixels();
    return true;
}

void GraphicsPainter::blend(CoverageCache& cache, const CoverageCache::Paint& p, std::uint32_t pixel) {
    _t.settle();
    _t.beginPixels();
    display::BitmapData& target = _t.bitmap();
    cache.blendPaint(p, target.pixels(), target.stride(), pixel);
}

void GraphicsPainter::paint(const Graphics& gfx, const GraphicsPaint& p, const cairo_matrix_t& cm, const ColorXf& ct) {
    cairo_t* cr = _t.cr();
    cairo_save(cr);
    cairo_set_matrix(cr, &cm);
    buildPath(cr, gfx, p);
    if (p.stroke) {
        strokeLine(*p.style, ct);
    } else {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fill(*p.style, ct);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

void GraphicsPainter::fill(const Graphics::Command& style, const ColorXf& ct) {
    cairo_t* cr = _t.cr();
    if (style.kind == Graphics::Command::Fill) {
        double r, g, b, a;
        if (!ct.paint(style.color, style.alpha, r, g, b, a)) return;
        _t.settle();
        setSolidSource(cr, r, g, b, a);
        cairo_fill(cr);
        return;
    }
    if (!style.bitmap) return;
    const Affine place{style.m[0], style.m[1], style.m[2], style.m[3], style.m[4], style.m[5]};
    const BitmapPattern source(*style.bitmap, _t.bitmap(), place, ct, style.smooth,
                               style.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    if (!source.pattern()) return;
    cairo_set_source(cr, source.pattern());
    _t.settle();
    if (source.alpha() >= 1) {
        cairo_fill(cr);
    } else {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, source.alpha());
        cairo_restore(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void GraphicsPainter::strokeLine(const Graphics::Command& line, const ColorXf& ct) {
    double r, g, b, a;
    if (!ct.paint(line.color, line.alpha, r, g, b, a)) return;
    _t.settle();
    setSolidSource(_t.cr(), r, g, b, a);
    stroke(_t.cr(), line);
}

bool GraphicsPainter::tileBatch(const Graphics& gfx, const Graphics::Command& c, const Affine& m, const ColorXf& ct,
                                TileBatch& out) {
    if (!c.sheet || !c.sheet->image() || c.sheet->image()->get_width() <= 0) return false;
    out.sheet = c.sheet.get();
    out.quads = gfx.quads().data() + c.first;
    out.count = c.count;
    out.matrix = m;
    out.tint = {ColorXf::clamp01(ct.rm), ColorXf::clamp01(ct.gm), ColorXf::clamp01(ct.bm), ColorXf::clamp01(ct.am)};
    out.smooth = c.smooth;
    return true;
}

void GraphicsPainter::tiles(const Graphics& gfx, const Graphics::Command& c, const Affine& m, const ColorXf& ct) {
    TileBatch batch;
    if (!tileBatch(gfx, c, m, ct, batch)) return;
    rt::Ref<display::Tilesheet> sheet = c.sheet;
    display::BitmapData& target = _t.bitmap();
    // Tiles cut from the bitmap being drawn into read a snapshot.
    if (sheet->image().get() == &target) return;
    _t.beginPixels();
    cairo_surface_flush(sheet->image()->surface());
    const PixelBox& clip = _t.clip();
    PixelTarget pt{target.pixels(), target.stride(), clip.x0, clip.y0, clip.x1, clip.y1};
    if (_t.fillPending() && TileRenderer::overwrites(pt, batch)) _t.dropFill();
    _t.settle();
    TileRenderer::draw(pt, batch);
    _t.endPixels();
}

}  // namespace nme::render
