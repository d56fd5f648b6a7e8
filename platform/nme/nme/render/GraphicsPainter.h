#pragma once

#include <cairo.h>

#include "nme/display/Graphics.h"
#include "nme/render/ColorXf.h"
#include "nme/render/CoverageCache.h"
#include "nme/render/GraphicsWalk.h"
#include "nme/render/RenderTarget.h"
#include "nme/render/TileRenderer.h"

namespace nme::render {

// Draws the recorded commands of a Graphics into a render target. Solid fills and strokes are
// blended from the coverage kept of them (see CoverageCache) when the commands and their
// placement are as at the last draw, and their coverage is taken while they are drawn when not;
// anything else is drawn through cairo.
class GraphicsPainter {
public:
    explicit GraphicsPainter(RenderTarget& target) : _t(target) {}

    void draw(const display::Graphics& gfx, const display::Affine& m, const ColorXf& ct);
    // The tile batch of command `c` (a Tiles command of `gfx`) placed by `m` through `ct`; false
    // when it draws nothing (no sheet, or an empty image).
    static bool tileBatch(const display::Graphics& gfx, const display::Graphics::Command& c, const display::Affine& m,
                          const ColorXf& ct, TileBatch& out);

private:
    void direct(const display::Graphics& gfx, const display::Affine& m, const ColorXf& ct);
    void capture(const display::Graphics& gfx, const display::Affine& m, const ColorXf& ct, CoverageCache& cache);
    // False when a fill or stroke that showed nothing when the coverage was taken shows now.
    bool replay(const display::Graphics& gfx, CoverageCache& cache, const ColorXf& ct);

    void paint(const display::Graphics& gfx, const GraphicsPaint& p, const cairo_matrix_t& cm, const ColorXf& ct);
    void fill(const display::Graphics::Command& style, const ColorXf& ct);
    void strokeLine(const display::Graphics::Command& line, const ColorXf& ct);
    void tiles(const display::Graphics& gfx, const display::Graphics::Command& c, const display::Affine& m,
               const ColorXf& ct);
    // Blends the kept coverage of one fill or stroke in its colour now (premultiplied, see
    // CoverageCache::solidPixel).
    void blend(CoverageCache& cache, const CoverageCache::Paint& p, std::uint32_t pixel);

    RenderTarget& _t;
};

}  // namespace nme::render
