#include "nme/render/DisplayListRenderer.h"

#include <algorithm>

#include "nme/display/Bitmap.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/render/BitmapPattern.h"
#include "nme/render/CairoMatrix.h"
#include "nme/render/GraphicsPainter.h"
#include "nme/text/TextField.h"

namespace nme::render {

using display::Affine;
using display::BitmapData;
using display::DisplayObject;

void DisplayListRenderer::collectMasks(const DisplayObject& o) {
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
void DisplayListRenderer::children(const display::DisplayObjectContainer& c, const Affine& m, const ColorXf& ct) {
    for (std::size_t i = 0; i < c.children().size(); ++i)
        if (const rt::Ref<DisplayObject> child = c.children()[i]) object(*child, m, ct, false);
}

void DisplayListRenderer::bitmap(const BitmapData& source, const Affine& m, const ColorXf& ct, bool smooth) {
    if (ct.invisible() || !finiteAffine(m)) return;
    const BitmapPattern p(source, _t.bitmap(), m, ct, smooth, CAIRO_EXTEND_NONE);
    if (!p.pattern()) return;
    cairo_t* cr = _t.cr();
    cairo_set_source(cr, p.pattern());
    _t.settle();
    if (p.alpha() >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, p.alpha());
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
    if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o)) children(*c, m, ct);
}

void DisplayListRenderer::masked(const DisplayObject& o, const DisplayObject& mask, const Affine& m, const ColorXf& ct) {
    const int w = _t.bitmap().get_width(), h = _t.bitmap().get_height();
    auto content = rt::make<BitmapData>(w, h, true, 0);
    auto coverage = rt::make<BitmapData>(w, h, true, 0);
    {
        RenderTarget into(*content, _t.clip());
        DisplayListRenderer sub(into);
        sub._masks = _masks;
        sub.self(o, m, ct);
    }
    {
        // The mask keeps its own place in the tree, seen from the masked object.
        const Affine maskToTarget = mask.concatenatedAffine().then(o.concatenatedAffine().inverse()).then(m);
        RenderTarget into(*coverage, _t.clip());
        DisplayListRenderer sub(into);
        sub._maskPass = true;
        sub.object(mask, maskToTarget, ColorXf{}, true);
    }
    _t.settle();
    cairo_t* cr = _t.cr();
    cairo_set_source_surface(cr, content->surface(), 0, 0);
    cairo_mask_surface(cr, coverage->surface(), 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void DisplayListRenderer::text(const text::TextField& t, const Affine& m, const ColorXf& ct) {
    const text::TextLayout& layout = t.layout();
    if (layout.lines.empty()) return;
    double r, g, b, a;
    if (!ct.paint(layout.style.color, 1, r, g, b, a)) return;
    _t.settle();
    // A field that is only moved blends its kept coverage straight into the pixels: cairo
    // would allocate for every such draw.
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
        display::BitmapData& target = _t.bitmap();
        const PixelBox& clip = _t.clip();
        _t.beginPixels();
        if (layout.blend(target.pixels(), target.get_width(), target.get_height(), target.stride(), clip.x0, clip.y0,
                         clip.x1, clip.y1, m.tx, m.ty, t.get_width(), t.get_height(), r, g, b, a))
            return;
    }
    _t.endPixels();
    cairo_t* cr = _t.cr();
    cairo_save(cr);
    cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(cr, &cm);
    layout.draw(cr, t.get_width(), t.get_height(), r, g, b, a);
    cairo_restore(cr);
}

}  // namespace nme::render
