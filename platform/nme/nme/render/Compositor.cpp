/*
 * Draws a bitmap or display object into a bitmap, or a whole stage into one. drawInto first checks
 * the target surface, the clip rectangle and the placement matrix, and returns without drawing if
 * any is unusable. It then draws the source with a DisplayListRenderer through a RenderTarget
 * limited to the clip box. Normal blending draws straight into the target; other modes draw into a
 * BlendLayer that is then combined with the target. renderStage lays down the opaque stage colour,
 * gathers masks and then draws the children.
 */
#include "nme/render/Compositor.h"

#include <cmath>

#include "nme/display/Bitmap.h"
#include "nme/display/Stage.h"
#include "nme/render/BlendLayer.h"
#include "nme/render/CairoMatrix.h"
#include "nme/render/DisplayListRenderer.h"
#include "nme/render/Pixels.h"

namespace nme::render {

using display::BitmapData;
using display::DisplayObject;

void Compositor::drawInto(BitmapData& target, rt::Object& source, const DrawOptions& options) {
    if (!target.surface()) return;
    const geom::Rectangle* clipRect = options.clipRect;
    const bool smoothing = options.smoothing;
    // Without a clip rectangle, the whole target is drawn.
    PixelBox clip{0, 0, target.get_width(), target.get_height()};
    if (clipRect) {
        // Written as !(w > 0) so that a NaN width or height is rejected too.
        if (!(clipRect->width > 0) || !(clipRect->height > 0) || !std::isfinite(clipRect->x) ||
            !std::isfinite(clipRect->y))
            return;
        // Edges become target pixels held inside the target: x = -5, width 20 on a 10-wide target
        // gives 0..10.
        clip = {roundClamp(clipRect->x, 0, clip.x1), roundClamp(clipRect->y, 0, clip.y1),
                roundClamp(clipRect->x + clipRect->width, 0, clip.x1),
                roundClamp(clipRect->y + clipRect->height, 0, clip.y1)};
        if (clip.empty()) return;
    }
    const display::Affine m = fromMatrix(options.matrix);
    const ColorXf ct = ColorXf::from(options.colorTransform);
    if (!finiteAffine(m)) return;

    auto render = [&](BitmapData& into) {
        RenderTarget t(into, clip);
        DisplayListRenderer r(t);
        if (auto* bd = dynamic_cast<BitmapData*>(&source)) {
            r.bitmap(*bd, m, ct, smoothing);
        } else if (auto* o = dynamic_cast<DisplayObject*>(&source)) {
            // Masks are gathered before anything is drawn, so that objects serving as masks are
            // known when the tree is walked.
            r.collectMasks(*o);
            if (auto* b = dynamic_cast<display::Bitmap*>(o)) {
                if (b->get_bitmapData()) r.bitmap(*b->get_bitmapData(), m, ct, smoothing || b->get_smoothing());
            } else {
                r.object(*o, m, ct, true);
            }
        }
    };

    if (options.blend == display::BlendMode::Op::Normal) {
        render(target);
        return;
    }
    // Other modes: draw the source alone, then combine it with the target.
    BlendLayer layer(target);
    // A source drawn into itself is first copied, so the pixels it reads are those from before
    // this draw.
    if (&source == &target) {
        // The source is read before anything is written, so the layer is the snapshot.
        rt::Ref<BitmapData> snapshot = target.clone();
        RenderTarget t(layer.pixels(), clip);
        DisplayListRenderer(t).bitmap(*snapshot, m, ct, smoothing);
    } else {
        render(layer.pixels());
    }
    layer.combine(target, options.blend, clip);
}

void Compositor::renderStage(display::Stage& stage, BitmapData& target) {
    if (!target.surface()) return;
    RenderTarget t(target, PixelBox{0, 0, target.get_width(), target.get_height()});
    DisplayListRenderer r(t);
    // A full-frame opaque backdrop spares the fill.
    t.fillFirst(0xFF000000u | std::uint32_t(stage.get_color()));
    r.collectMasks(stage);
    r.children(stage, stage.localAffine(), ColorXf{});
    t.settle();
}

}  // namespace nme::render
