/*
 * Decides whether a stage can be composed band by band from tile batches and translated text, and
 * composes it if so. collect resets the frame's state and walks the display list through children
 * and visit, which append Items in drawing order and refuse anything else. It then checks for
 * masks, places each batch into a reused PlacedBatch slot and decides whether the stage colour
 * must be filled first. draw paints any requested range of rows: the fill, then each item in
 * order. collect must succeed before draw, and the stage must not change between them.
 */
#include "nme/render/TileStage.h"

#include <cairo.h>

#include <algorithm>

#include "nme/display/Bitmap.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/Tilesheet.h"
#include "nme/render/CairoMatrix.h"
#include "nme/render/GraphicsPainter.h"
#include "nme/text/TextField.h"
#include "nme/text/TextLayout.h"

namespace nme::render {

using display::DisplayObject;
using display::Graphics;

// Whether something under `o`, itself included, is masked by another object: the renderer draws
// that through cairo.
bool TileStage::hasMasks(const DisplayObject& o) const {
    // An object masked by itself does not count as masked here.
    if (o.get_mask() && o.get_mask().get() != &o) return true;
    if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o))
        for (const auto& child : c->children())
            if (child && hasMasks(*child)) return true;
    return false;
}

bool TileStage::collect(display::Stage& stage, int width, int height) {
    _count = 0;
    _items.clear();
    _width = width;
    _height = height;
    _fill = true;
    // OR-ing in 0xFF000000 forces the alpha byte to FF, so the fill is always opaque.
    _fillColour = 0xFF000000u | std::uint32_t(stage.get_color());
    _quads = 0;
    if (width <= 0 || height <= 0) return false;
    // The walk stops at the first refused object. Masks are checked separately over the whole
    // tree, hidden children included. A refusal drops the items taken so far, so nothing is left
    // collected.
    if (!children(stage, stage.localAffine(), ColorXf{}) || hasMasks(stage)) {
        _items.clear();
        return false;
    }
    // Placed only now: a stage refused further on would have placed its first batches for nothing.
    const PixelTarget box{nullptr, 0, 0, 0, _width, _height};
    for (Item& item : _items) {
        if (item.text) continue;
        // Cairo finishes any pending drawing into the sheet's image before drawRows reads its
        // pixels directly.
        cairo_surface_flush(item.tiles.sheet->image()->surface());
        // A slot is appended only when this frame has more batches than any before it; otherwise
        // the earlier frame's PlacedBatch is reused. For example, frames of 3 and then 2 batches
        // keep 3 slots.
        if (_count == _batches.size()) _batches.emplace_back();
        item.batch = _count++;
        TileRenderer::prepare(box, item.tiles, _batches[item.batch]);
    }
    // The first thing painted decides the stage colour's fill, as for renderStage.
    _fill = _items.empty() || _items.front().text || !TileRenderer::overwrites(box, _items.front().tiles);
    return true;
}

bool TileStage::visit(const DisplayObject& o, const display::Affine& m, const ColorXf& ct) {
    if (auto* s = dynamic_cast<const display::Sprite*>(&o)) {
        const Graphics* gfx = s->get_graphics().get();
        if (gfx && !gfx->empty()) {
            // Fills and line styles with no path draw nothing; a path would be drawn by cairo.
            for (const Graphics::Command& c : gfx->commands())
                if (c.kind == Graphics::Command::Path) return false;
            for (const Graphics::Command& c : gfx->commands()) {
                Item item{};
                // Commands other than Tiles, and tile commands that tileBatch declines, add
                // nothing.
                if (c.kind != Graphics::Command::Tiles || !GraphicsPainter::tileBatch(*gfx, c, m, ct, item.tiles))
                    continue;
                _quads += c.count;
                // The count runs over every sprite of the frame: two batches of 1500 quads make
                // 3000, which is over 2048, so the frame is refused.
                if (_quads > MAX_QUADS) return false;
                _items.push_back(item);
            }
        }
    } else if (auto* b = dynamic_cast<const display::Bitmap*>(&o)) {
        // A Bitmap with no bitmap data draws nothing and is accepted.
        if (b->get_bitmapData()) return false;
    } else if (auto* t = dynamic_cast<const text::TextField*>(&o)) {
        const text::TextLayout& layout = t->layout();
        double red, green, blue, alpha;
        // A field with no lines, or whose colour paint declines, adds no item, but its children
        // are still visited.
        if (!layout.lines.empty() && ct.paint(layout.style.color, 1, red, green, blue, alpha)) {
            // Only a field that is moved by whole transforms is blended from its kept coverage.
            if (!(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) ||
                !layout.blends(m.tx, m.ty, t->get_width(), t->get_height(), alpha))
                return false;
            _items.push_back(
                Item{&layout, {}, 0, m.tx, m.ty, t->get_width(), t->get_height(), red, green, blue, alpha});
        }
    }
    // Any container, sprite included, has its children visited after its own content, so they are
    // drawn above it.
    auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o);
    return !c || children(*c, m, ct);
}

bool TileStage::children(const display::DisplayObjectContainer& c, const display::Affine& m, const ColorXf& ct) {
    for (std::size_t i = 0; i < c.children().size(); ++i)
        if (const rt::Ref<DisplayObject> child = c.children()[i]) {
            if (!child->get_visible()) continue;
            // The child's own transform is applied first, then its parent's.
            const display::Affine mm = child->localAffine().then(m);
            const ColorXf cc = ColorXf::alpha(child->get_alpha()).then(ct);
            // A child that is fully transparent or has a non-finite transform is skipped along
            // with its whole subtree.
            if (cc.invisible() || !finiteAffine(mm)) continue;
            if (!visit(*child, mm, cc)) return false;
        }
    return true;
}

bool TileStage::draw(std::uint32_t* rows, int stride, int y0, int y1) const {
    y0 = std::max(y0, 0);
    // The range is clamped to the frame: y0 = 96 and y1 = 128 on a height of 100 draws rows 96 to
    // 99.
    y1 = std::min(y1, _height);
    if (!rows || y0 >= y1) return true;
    if (_fill)
        for (int y = y0; y < y1; ++y) std::fill_n(rows + std::ptrdiff_t(y - y0) * stride, _width, _fillColour);
    for (const Item& item : _items) {
        if (!item.text) {
            TileRenderer::drawRows(_batches[item.batch], rows, stride, y0, y1);
        } else if (!item.text->blend(rows, _width, y1 - y0, stride, 0, y0, _width, y1, item.tx, item.ty,
                                     item.fieldWidth, item.fieldHeight, item.red, item.green, item.blue, item.alpha,
                                     y0)) {
            // The rows already painted stay partly drawn.
            return false;
        }
    }
    return true;
}

}  // namespace nme::render
