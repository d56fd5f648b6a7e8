#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nme/render/ColorXf.h"
#include "nme/render/TileRenderer.h"

namespace nme::display {
class DisplayObject;
class DisplayObjectContainer;
class Stage;
}  // namespace nme::display

namespace nme::text {
struct TextLayout;
}

namespace nme::render {

// A stage that shows nothing but tile batches and text fields moved by whole transforms (the
// engine's tile path), composed a band of rows at a time: each band can be handed on while it is
// still in the cache, instead of writing the whole frame out and reading it back. Every row comes
// out as renderStage draws it.
class TileStage {
public:
    // Takes what the stage shows, in drawing order, for a frame of width x height. False, with
    // nothing taken, when it shows anything else (vector paths, bitmaps, text that is scaled or
    // turned, masks): then only renderStage draws it. Nothing on the stage may change until the
    // frame's rows are drawn.
    bool collect(display::Stage& stage, int width, int height);
    // Quads are placed anew for every frame composed so (renderStage keeps the placing of a batch
    // that did not change): past this many, that costs more than the pass over memory saved.
    static constexpr std::size_t MAX_QUADS = 2048;
    // Rows [y0, y1) of the frame (inside [0, height)) into `rows`: row y0 first, `stride` (at
    // least `width`) pixels apart. False when a text could not be drawn (out of memory): the rows
    // are then not the frame's.
    bool draw(std::uint32_t* rows, int stride, int y0, int y1) const;
    int width() const { return _width; }

private:
    // False when what `o` or its children show cannot be drawn here.
    bool visit(const display::DisplayObject& o, const display::Affine& m, const ColorXf& ct);
    bool children(const display::DisplayObjectContainer& c, const display::Affine& m, const ColorXf& ct);
    bool hasMasks(const display::DisplayObject& o) const;

    // What is drawn, in order: a tile batch (placed into _batches[batch]), or a text field.
    struct Item {
        const text::TextLayout* text;  // null for a batch
        TileBatch tiles;
        std::size_t batch;
        double tx, ty, fieldWidth, fieldHeight, red, green, blue, alpha;
    };
    // Both grown to the most a frame had, never shrunk: a frame allocates nothing once warm.
    std::vector<TileRenderer::PlacedBatch> _batches;
    std::vector<Item> _items;
    std::size_t _count = 0;  // batches placed this frame
    std::size_t _quads = 0;
    int _width = 0, _height = 0;
    bool _fill = true;  // the stage colour first: what is painted first does not cover the frame
    std::uint32_t _fillColour = 0;
};

}  // namespace nme::render
