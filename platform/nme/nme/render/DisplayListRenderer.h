#pragma once

#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/DisplayObject.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/render/ColorXf.h"
#include "nme/render/RenderTarget.h"

namespace nme::text {
class TextField;
}

namespace nme::render {

// Draws display objects into a render target: each object's own content (vector graphics,
// bitmap, text), then its children over it; alpha and colour transforms multiply down the tree;
// invisible objects and objects serving as masks are skipped; a masked object is drawn through
// its mask's coverage.
class DisplayListRenderer {
public:
    explicit DisplayListRenderer(RenderTarget& target) : _t(target) {}

    // Notes every mask under `o` (itself included), so that none is drawn as content.
    void collectMasks(const display::DisplayObject& o);
    // `root`: `m` and `ct` already place the object (its own transform, alpha and visibility
    // are not applied).
    void object(const display::DisplayObject& o, const display::Affine& m, const ColorXf& ct, bool root);
    void children(const display::DisplayObjectContainer& c, const display::Affine& m, const ColorXf& ct);
    void bitmap(const display::BitmapData& source, const display::Affine& m, const ColorXf& ct, bool smooth);

private:
    void self(const display::DisplayObject& o, const display::Affine& m, const ColorXf& ct);
    void masked(const display::DisplayObject& o, const display::DisplayObject& mask, const display::Affine& m,
                const ColorXf& ct);
    void text(const text::TextField& t, const display::Affine& m, const ColorXf& ct);

    RenderTarget& _t;
    std::vector<const display::DisplayObject*> _masks;
    bool _maskPass = false;
};

}  // namespace nme::render
