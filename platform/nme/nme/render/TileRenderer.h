#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "nme/display/DisplayObject.h"
#include "nme/display/Graphics.h"

namespace nme::render {

struct TileKernels;
class WorkerPool;

// Premultiplied ARGB32 pixels and the box (x0, y0)-(x1, y1) drawing may touch.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Per-channel colour multipliers applied to a whole batch, on top of each quad's own.
struct Tint {
    double red = 1, green = 1, blue = 1, alpha = 1;
};

// One batch of quads cut from one tile sheet, with the transform and tint of its display object.
struct TileBatch {
    const display::Tilesheet* sheet = nullptr;
    const display::Graphics::Quad* quads = nullptr;
    std::size_t count = 0;
    display::Affine matrix;
    Tint tint;
    bool smooth = false;
};

// Draws tile quads straight into pixels: tight span loops (SSE2, AVX2 or AVX-512, whichever the
// processor has) instead of one cairo or pixman call per quad, whose fixed cost dominates tiles
// of a few hundred pixels. Quads are blended source-over in order. A quad's (u, v) tile pixel
// lands at (x, y) + [a c; b d] (u − centre); the batch matrix then maps to the target. Colour
// multipliers scale the tile's colour and alpha, clamped to 0..1. Smoothing samples bilinearly.
//
// A large batch is drawn in horizontal bands on a small pool of threads, each band drawing every
// quad that crosses it; every pixel comes out exactly as on one thread.
class TileRenderer {
public:
    static void draw(const PixelTarget& target, const TileBatch& batch);
    // True when the first quads of the batch, before any that blends, are opaque and drawn with
    // alpha 1 and together cover the target's box: whatever the box held before is overwritten.
    // The target's pixels are not read.
    static bool overwrites(const PixelTarget& target, const TileBatch& batch);

    // A batch placed on a target's box once, then drawn a few rows at a time into pixels that
    // hold only those rows (a frame composed a band at a time). Each row comes out as draw()
    // makes it.
    class PlacedBatch {
    public:
        PlacedBatch();
        ~PlacedBatch();
        PlacedBatch(PlacedBatch&&) noexcept;
        PlacedBatch& operator=(PlacedBatch&&) noexcept;

    private:
        friend class TileRenderer;
        struct Tiles;
        std::unique_ptr<Tiles> _tiles;
    };
    // Places `batch` on the box of `target` (its pixels are not used) into `out`. The batch's tile
    // sheet and image must stay as they are while `out` is drawn.
    static void prepare(const PixelTarget& target, const TileBatch& batch, PlacedBatch& out);
    // Rows [y0, y1) of the placed batch, over the pixels of `rows` (row y0 first, `stride` pixels
    // apart, the box's columns); always on the calling thread.
    static void drawRows(const PlacedBatch& placed, std::uint32_t* rows, int stride, int y0, int y1);

    // Blends `n` premultiplied pixels of `src` over `dst` (the two apart), each scaled by the
    // 0..256 multipliers (blue, green, red, alpha).
    static void blendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t mult[4]);

    struct Settings {
        // Threads a large batch may use, the caller's included; 1 keeps every batch on the caller.
        // At first the processor's cores, at most 4.
        int threads = 4;
        // Batches with fewer quads stay on the calling thread.
        std::size_t bandedFrom = 1024;
        // The span loops; null: the fastest the processor runs.
        const TileKernels* kernels = nullptr;
    };
    static Settings settings();
    // Call between frames, from the thread that draws.
    static void configure(const Settings& settings);

private:
    // Process-wide state: the settings, and the pool made on the first banded batch and kept
    // (never a thread per frame; its threads sleep until the end of the process, or a reset).
    struct State {
        Settings settings;
        const TileKernels* kernels = nullptr;
        std::unique_ptr<WorkerPool> pool;

        State();
        State(State&&) noexcept;
        State& operator=(State&&) noexcept;
        ~State();
    };
    BRIM_STATE;
};

}  // namespace nme::render
