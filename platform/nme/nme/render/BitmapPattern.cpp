/*
 * Builds a cairo surface pattern for a bitmap. A colour transform that changes more than alpha is
 * baked into a copy; an alpha-only one becomes _alpha for the caller to paint with. The pattern
 * matrix is the inverse of the placement, as cairo maps user space to pattern space. _copy keeps a
 * copied bitmap alive while the pattern uses its surface.
 */
#include "nme/render/BitmapPattern.h"

#include "nme/render/CairoMatrix.h"
#include "nme/render/Pixels.h"

namespace nme::render {

using display::BitmapData;

namespace {

// A copy of the bitmap with the colour transform applied in straight ARGB.
rt::Ref<BitmapData> transformedCopy(const BitmapData& bd, const ColorXf& ct) {
    rt::Ref<BitmapData> copy = bd.clone();
    std::uint32_t* px = copy->pixels();
    for (int y = 0; y < copy->get_height(); ++y) {
        std::uint32_t* row = px + std::size_t(y) * copy->stride();
        for (int x = 0; x < copy->get_width(); ++x) {
            // Pixels are stored premultiplied and the transform works on straight colour, so each
            // pixel is unpremultiplied first and premultiplied back after.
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

}  // namespace

BitmapPattern::BitmapPattern(const BitmapData& source, const BitmapData& target, const display::Affine& place,
                             const ColorXf& ct, bool smooth, cairo_extend_t extend) {
    if (!source.surface()) return;
    const bool alphaOnly = ct.alphaOnly();
    _alpha = alphaOnly ? ColorXf::clamp01(ct.am) : 1;
    // The negated test also catches a NaN alpha; the pattern stays null.
    if (!(_alpha > 0)) return;
    const display::Affine inv = place.inverse();
    // An inverse whose linear part is all zero is taken as a placement that cannot be inverted,
    // and the pattern stays null.
    if (inv.a == 0 && inv.b == 0 && inv.c == 0 && inv.d == 0) return;
    const BitmapData* bd = &source;
    if (!alphaOnly)
        _copy = transformedCopy(*bd, ct);
    else if (bd == &target)
        _copy = bd->clone();
    if (_copy) bd = _copy.get();
    // Flushed so that pixels written straight into the surface are seen when cairo reads it as a
    // source.
    cairo_surface_flush(bd->surface());
    _pattern = cairo_pattern_create_for_surface(bd->surface());
    const cairo_matrix_t pm = toCairo(inv);
    cairo_pattern_set_matrix(_pattern, &pm);
    cairo_pattern_set_filter(_pattern, smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(_pattern, extend);
}

BitmapPattern::~BitmapPattern() {
    if (_pattern) cairo_pattern_destroy(_pattern);
}

}  // namespace nme::render
