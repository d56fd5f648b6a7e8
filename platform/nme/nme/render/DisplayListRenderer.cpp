/*
 * Draws a display tree into a RenderTarget. `object` places each non-root object by its own
 * transform and alpha, skips invisible objects and masks (except in a mask pass), then hands it to
 * `masked` or `self`. `self` draws the object's vector graphics, bitmap or text, then its children
 * over it. `masked` renders the content and the mask into two target-sized bitmaps with
 * sub-renderers and composites them with cairo. Bitmaps and text that are only translated are
 * blended straight into the target's pixels, with `beginPixels` before such writes and `endPixels`
 * before cairo draws again.
 */
#include "nme/render/DisplayListRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "nme/display/Bitmap.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/render/BitmapPattern.h"
#include "nme/render/CairoMatrix.h"
#include "nme/render/GraphicsPainter.h"
#include "nme/render/RenderTarget.h"
#include "nme/text/TextField.h"

namespace nme::render {

using display::Affine;
using display::BitmapData;
using display::DisplayObject;

namespace {

// c × m / 255, rounded, as cairo's compositing multiplies 8-bit values.
inline std::uint32_t mul8(std::uint32_t c, std::uint32_t m) {
    // (t + (t >> 8)) >> 8 divides by 255 with rounding; for example c = m = 255 gives t = 65153,
    // then (254 + 65153) >> 8 = 255.
    const std::uint32_t t = c * m + 0x80;
    return ((t >> 8) + t) >> 8;
}

// One pixel: the source's channels times `fade`, then over `d`, channels saturated.
inline std::uint32_t fadeOver(std::uint32_t s, std::uint32_t d, std::uint32_t fade) {
    // A fade of 255 leaves the source as it is and skips four multiplications.
    if (fade != 255)
        s = mul8(s >> 24, fade) << 24 | mul8((s >> 16) & 0xFF, fade) << 16 | mul8((s >> 8) & 0xFF, fade) << 8 |
            mul8(s & 0xFF, fade);
    // An all-zero source leaves the destination unchanged, and an opaque one (keep 0) replaces it.
    if (s == 0) return d;
    const std::uint32_t keep = 255 - (s >> 24);
    if (keep == 0) return s;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min<std::uint32_t>(255, ((s >> shift) & 0xFF) + mul8((d >> shift) & 0xFF, keep)) << shift;
    return out;
}

// The same for two pixels at a time, in 16-bit lanes: (t + t / 256) / 256 is t × 257 / 65536.
inline __m128i mul8x8(__m128i c, __m128i m) {
    // Each 16-bit lane holds one channel, so c × m ≤ 65025 plus 0x80 still fits in 16 unsigned
    // bits.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, m), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

inline __m128i alphas(__m128i c) {
    // Copies lane 3 (the alpha byte of each 32-bit pixel) into all four lanes of that pixel.
    const __m128i a = _mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
}

// Four pixels.
inline __m128i fadeOver4(__m128i s, __m128i d, __m128i fade, bool faded) {
    const __m128i zero = _mm_setzero_si128();
    // Widens bytes to 16-bit lanes: slo holds pixels 0 and 1, shi holds pixels 2 and 3.
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    if (faded) {
        slo = mul8x8(slo, fade);
        shi = mul8x8(shi, fade);
    }
    const __m128i ff = _mm_set1_epi16(255);
    const __m128i dlo = mul8x8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ff, alphas(slo)));
    const __m128i dhi = mul8x8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ff, alphas(shi)));
    // Packing with saturation and then adding with saturation gives the same result as the scalar
    // min(255, …).
    return _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi));
}

// A bitmap moved by whole pixels and at most faded, blended straight into the target's pixels
// with the arithmetic cairo's paint gives it (its alpha to 16 bits, then to 8; source in the
// faded alpha over the target, channels saturated): cairo would allocate for every such draw.
// False when the draw is not of that kind.
bool blendMoved(RenderTarget& t, const BitmapData& source, const Affine& m, double alpha) {
    // Only an identity linear part qualifies; any scale, rotation or skew goes to cairo.
    if (!(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1)) return false;
    // Bounding the offsets keeps the int conversions of tx and ty, and tx plus a width, in range.
    constexpr double REACH = double(1 << 30);
    if (!(std::fabs(m.tx) < REACH && std::fabs(m.ty) < REACH) || m.tx != std::floor(m.tx) ||
        m.ty != std::floor(m.ty))
        return false;
    // True means the draw is finished: there is nothing to show with no surface, or with alpha ≤ 0
    // or NaN.
    if (!source.surface() || !(alpha > 0)) return true;
    t.settle();
    // Alpha goes to 16 bits, then 8: 0.5 gives 32768 >> 8 = 128, and 1 gives 65535 >> 8 = 255.
    const auto fade = std::uint32_t(std::min(alpha, 1.0) * 65535.0 + 0.5) >> 8;
    BitmapData& target = t.bitmap();
    const PixelBox& clip = t.clip();
    const int tx = int(m.tx), ty = int(m.ty);
    // Intersects the clip, the placed source and the target. With tx = -3, source width 10 and
    // target and clip 0..100, x0 = 0 and x1 = 7, and reading starts at source column 3.
    const int x0 = std::max({clip.x0, tx, 0}), x1 = std::min({clip.x1, tx + source.get_width(), target.get_width()});
    const int y0 = std::max({clip.y0, ty, 0}), y1 = std::min({clip.y1, ty + source.get_height(), target.get_height()});
    if (x0 >= x1 || y0 >= y1) return true;
    t.beginPixels();
    // Flushes the source so that its pixels hold any drawing cairo has pending.
    cairo_surface_flush(source.surface());
    const __m128i fade16 = _mm_set1_epi16(short(fade));
    const bool faded = fade != 255;
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* from = source.pixels() + std::size_t(y - ty) * source.stride() + (x0 - tx);
        std::uint32_t* to = target.pixels() + std::size_t(y) * target.stride() + x0;
        int n = x1 - x0;
        for (; n >= 4; n -= 4, from += 4, to += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            // The movemask over 32-bit compares yields four bits per pixel, so 0xFFFF means all
            // four pixels are opaque.
            const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255)));
            // Four opaque pixels with no fade are copied as they are.
            if (!faded && opaque == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), s);
                continue;
            }
            // Four all-zero source pixels leave the destination as it is.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xFFFF) continue;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), fadeOver4(s, d, fade16, faded));
        }
        // Handles the 0–3 leftover pixels with the same arithmetic one pixel at a time.
        for (; n > 0; --n, ++from, ++to) *to = fadeOver(*from, *to, fade);
    }
    return true;
}

}  // namespace

void DisplayListRenderer::collectMasks(const DisplayObject& o) {
    // An object that is its own mask is not recorded, so it still draws as content.
    if (o.get_mask() && o.get_mask().get() != &o) _masks.push_back(o.get_mask().get());
    if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o))
        for (const auto& child : c->children())
            if (child) collectMasks(*child);
}

void DisplayListRenderer::object(const DisplayObject& o, const Affine& m, const ColorXf& ct, bool root) {
    Affine mm = m;
    ColorXf c = ct;
    if (!root) {
        if (!o.get_visible()) return;
        // Needs `collectMasks` to run first; in a mask pass masks are drawn, since they are the
        // content there.
        if (!_maskPass && std::find(_masks.begin(), _masks.end(), &o) != _masks.end()) return;
        // Applies the child's local transform first, then the parent's.
        mm = o.localAffine().then(m);
        c = ColorXf::alpha(o.get_alpha()).then(ct);
    }
    if (c.invisible() || !finiteAffine(mm)) return;
    const DisplayObject* mask = o.get_mask().get();
    // Masks of the root, and masks that are the object itself, are ignored.
    if (!root && mask && mask != &o)
        masked(o, *mask, mm, c);
    else
        self(o, mm, c);
}

// Indexed, each child held while it draws, rather than a copy of the list per frame: nothing
// here should change the list, but if something did, no child would be freed under us.
void DisplayListRenderer::children(const display::DisplayObjectContainer& c, const Affine& m, const ColorXf& ct) {
    // Re-reads the size each time round, and the Ref keeps the child alive while it draws.
    for (std::size_t i = 0; i < c.children().size(); ++i)
        if (const rt::Ref<DisplayObject> child = c.children()[i]) object(*child, m, ct, false);
}

void DisplayListRenderer::bitmap(const BitmapData& source, const Affine& m, const ColorXf& ct, bool smooth) {
    if (ct.invisible() || !finiteAffine(m)) return;
    // Excludes drawing a bitmap into itself, since the fast path would read pixels it has just
    // written; when `blendMoved` declines, cairo draws instead.
    if (ct.alphaOnly() && &source != &_t.bitmap() && blendMoved(_t, source, m, ColorXf::clamp01(ct.am))) return;
    const BitmapPattern p(source, _t.bitmap(), m, ct, smooth, CAIRO_EXTEND_NONE);
    if (!p.pattern()) return;
    _t.endPixels();
    cairo_t* cr = _t.cr();
    cairo_set_source(cr, p.pattern());
    _t.settle();
    if (p.alpha() >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, p.alpha());
    // Leaves cr with a plain colour rather than the pattern of `p`, which goes out of scope at
    // return.
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void DisplayListRenderer::self(const DisplayObject& o, const Affine& m, const ColorXf& ct) {
    if (auto* s = dynamic_cast<const display::Sprite*>(&o)) {
        if (s->get_graphics()) GraphicsPainter(_t).draw(*s->get_graphics(), m, ct);
    } else if (auto* b = dynamic_cast<const display::Bitmap*>(&o)) {
        if (b->get_bitmapData()) bitmap(*b->get_bitmapData(), m, ct, b->get_smoothing());
    } else if (auto* t = dynamic_cast<const text::TextField*>(&o)) {
        text(*t, m, ct);
    }
    // Children are drawn after the object's own content, so they land over it.
    if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o)) children(*c, m, ct);
}

void DisplayListRenderer::masked(const DisplayObject& o, const DisplayObject& mask, const Affine& m, const ColorXf& ct) {
    const int w = _t.bitmap().get_width(), h = _t.bitmap().get_height();
    auto content = rt::make<BitmapData>(w, h, true, 0);
    auto coverage = rt::make<BitmapData>(w, h, true, 0);
    {
        RenderTarget into(*content, _t.clip());
        DisplayListRenderer sub(into);
        // Inherits the mask list so that nested masks stay hidden inside the content.
        sub._masks = _masks;
        sub.self(o, m, ct);
    }
    {
        // The mask keeps its own place in the tree, seen from the masked object.
        const Affine maskToTarget = mask.concatenatedAffine().then(o.concatenatedAffine().inverse()).then(m);
        RenderTarget into(*coverage, _t.clip());
        DisplayListRenderer sub(into);
        sub._maskPass = true;
        // As root, the mask's own transform, alpha and visibility are not applied again, and the
        // identity colour transform keeps its coverage at full strength.
        sub.object(mask, maskToTarget, ColorXf{}, true);
    }
    _t.settle();
    cairo_t* cr = _t.cr();
    cairo_set_source_surface(cr, content->surface(), 0, 0);
    // The content is painted in proportion to the coverage's alpha.
    cairo_mask_surface(cr, coverage->surface(), 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void DisplayListRenderer::text(const text::TextField& t, const Affine& m, const ColorXf& ct) {
    const text::TextLayout& layout = t.layout();
    if (layout.lines.empty()) return;
    double r, g, b, a;
    // A colour that comes out invisible draws nothing.
    if (!ct.paint(layout.style.color, 1, r, g, b, a)) return;
    _t.settle();
    // A field that is only moved blends its kept coverage straight into the pixels: cairo
    // would allocate for every such draw.
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
        display::BitmapData& target = _t.bitmap();
        const PixelBox& clip = _t.clip();
        _t.beginPixels();
        // When `blend` declines, the field falls through to cairo.
        if (layout.blend(target.pixels(), target.get_width(), target.get_height(), target.stride(), clip.x0, clip.y0,
                         clip.x1, clip.y1, m.tx, m.ty, t.get_width(), t.get_height(), r, g, b, a))
            return;
    }
    _t.endPixels();
    cairo_t* cr = _t.cr();
    // Save and restore keep the field's matrix from leaking into later draws.
    cairo_save(cr);
    cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(cr, &cm);
    layout.draw(cr, t.get_width(), t.get_height(), r, g, b, a);
    cairo_restore(cr);
}

}  // namespace nme::render
