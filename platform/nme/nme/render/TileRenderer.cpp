#include "nme/render/TileRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "nme/render/TileKernels.h"
#include "nme/render/WorkerPool.h"
#include "rt/Numbers.h"

namespace nme::render {

namespace {

using display::Tilesheet;

// 0..1 to 0..256; NaN gives 0. Without branches: every quad of a batch goes through four.
inline std::uint16_t toMult(double v) {
    const double unit = std::min(v > 0 ? v : 0.0, 1.0);
    return std::uint16_t(int(unit * 256 + 0.5));
}

// ceil(v - 0.5), the pixel a coordinate lands on, for |v| < 2^30 (no library call for ceil on
// processors without SSE4.1).
inline int landing(double v) {
    v -= 0.5;
    const int i = int(v);
    return i + int(i < v);  // no branch on the sign
}

int defaultThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

// What every quad of a batch shares.
struct BatchContext {
    const PixelTarget* target;
    const TileBatch* batch;
    const display::BitmapData* image;
    const Tilesheet::Coverage* coverage;
};

// Works out where quad `q` lands; false when it draws nothing. `sampling` receives the sampling
// of a scaled or rotated quad.
bool place(const BatchContext& c, const display::Graphics::Quad& q, PlacedTile& out, Sampling& sampling) {
    const Tilesheet::Tile* tile = c.batch->sheet->tile(q.tile);
    if (!tile || tile->sw <= 0 || tile->sh <= 0) return false;
    const PixelTarget& target = *c.target;
    const Tint& tint = c.batch->tint;
    const double alpha = double(q.alpha) * tint.alpha;
    out.mult.c[3] = toMult(alpha);
    if (out.mult.c[3] == 0) return false;
    out.mult.c[0] = toMult(std::clamp(double(q.blue) * tint.blue, 0.0, 1.0) * alpha);
    out.mult.c[1] = toMult(std::clamp(double(q.green) * tint.green, 0.0, 1.0) * alpha);
    out.mult.c[2] = toMult(std::clamp(double(q.red) * tint.red, 0.0, 1.0) * alpha);
    out.tinted = !out.mult.plain();
    out.write = false;
    out.origin = c.image->pixels() + std::size_t(tile->sy) * c.image->stride() + tile->sx;
    const Tilesheet::Coverage& coverage = c.coverage[q.tile];

    // Tile pixel (u, v), counted from the tile rectangle's rounded top-left, to the target.
    const display::Affine quad{q.a, q.b, q.c, q.d, q.x - (q.a * tile->cx + q.c * tile->cy),
                               q.y - (q.b * tile->cx + q.d * tile->cy)};
    const display::Affine f = quad.then(c.batch->matrix);
    // Tile pixel (u0, v0) is image pixel (sx, sy).
    const double u0 = tile->sx - tile->ox, v0 = tile->sy - tile->oy;

    if (f.a == 1 && f.b == 0 && f.c == 0 && f.d == 1 && !c.batch->smooth) {
        // Unscaled: a pixel copy at the rounded position. Anything a billion pixels away misses.
        if (!(std::abs(f.tx) < 1e9 && std::abs(f.ty) < 1e9 && std::abs(u0) < 1e9 && std::abs(v0) < 1e9)) return false;
        out.dx = landing(f.tx) + int(u0);
        out.dy = landing(f.ty) + int(v0);
        out.x0 = std::max(out.dx, target.x0);
        out.x1 = std::min(out.dx + tile->sw, target.x1);
        out.y0 = std::max(out.dy, target.y0);
        out.y1 = std::min(out.dy + tile->sh, target.y1);
        if (out.x0 >= out.x1 || out.y0 >= out.y1) return false;
        out.kind = coverage.opaque && out.mult.c[3] == 256 ? PlacedTile::Solid : PlacedTile::Copy;
        out.write = coverage.anyOpaqueRow && out.mult.c[3] == 256;
        out.clipped = out.x0 != out.dx || out.x1 != out.dx + tile->sw;
        out.rows = coverage.rows;
        return true;
    }

    const double det = f.a * f.d - f.b * f.c;
    if (det == 0 || !std::isfinite(det)) return false;
    // Bounding box of the part inside the image, on the target.
    double bx0 = HUGE_VAL, by0 = HUGE_VAL, bx1 = -HUGE_VAL, by1 = -HUGE_VAL;
    for (int corner = 0; corner < 4; ++corner) {
        const double u = corner & 1 ? u0 + tile->sw : u0, v = corner & 2 ? v0 + tile->sh : v0;
        const double px = f.mapX(u, v), py = f.mapY(u, v);
        bx0 = std::min(bx0, px);
        bx1 = std::max(bx1, px);
        by0 = std::min(by0, py);
        by1 = std::max(by1, py);
    }
    if (!(bx1 > target.x0 && bx0 < target.x1 && by1 > target.y0 && by0 < target.y1)) return false;
    out.x0 = rt::toInt(std::max(std::floor(bx0), double(target.x0)));
    out.x1 = rt::toInt(std::min(std::ceil(bx1), double(target.x1)));
    out.y0 = rt::toInt(std::max(std::floor(by0), double(target.y0)));
    out.y1 = rt::toInt(std::min(std::ceil(by1), double(target.y1)));

    // Tile coordinates of target pixel centres, from the image part's corner.
    const display::Affine inv = f.inverse();
    Sampling& sp = sampling;
    sp.ua = inv.a;
    sp.uc = inv.c;
    sp.u = inv.tx + 0.5 * (inv.a + inv.c) - u0;
    sp.va = inv.b;
    sp.vc = inv.d;
    sp.v = inv.ty + 0.5 * (inv.b + inv.d) - v0;
    if (!(std::isfinite(sp.u) && std::isfinite(sp.v) && std::isfinite(sp.ua) && std::isfinite(sp.uc) &&
          std::isfinite(sp.va) && std::isfinite(sp.vc)))
        return false;
    sp.rua = sp.ua != 0 ? 1 / sp.ua : 0;
    sp.rva = sp.va != 0 ? 1 / sp.va : 0;
    // A step of 2^15 texels or more leaves at most one pixel per row, so saturating is harmless.
    sp.du = rt::toInt(std::floor(sp.ua * 65536 + 0.5));
    sp.dv = rt::toInt(std::floor(sp.va * 65536 + 0.5));
    sp.w = tile->sw;
    sp.h = tile->sh;
    out.kind = c.batch->smooth ? PlacedTile::Bilinear : PlacedTile::Nearest;
    out.write = out.mult.c[3] == 256 && coverage.opaque;
    out.sampling = &sp;
    return true;
}

// Everything placing a batch reads, taken from the last batch placed: when the next one matches
// it value for value (bit for bit, so NaN and -0 too), its placed tiles are the same and are
// drawn again as they are. The quads may change any frame, so all of them are compared.
struct PlacedFrom {
    std::vector<display::Graphics::Quad> quads;
    std::uint64_t sheet = 0, imageVersion = 0;  // sheet serial; coverage and pixels follow the version
    const std::uint32_t* imagePixels = nullptr;
    int imageStride = 0, tileCount = -1;
    display::Affine matrix;
    Tint tint;
    bool smooth = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // How the tiles were shared out: 0 bands on one thread.
    int bands = 0, chunks = 0, bandHeight = 0;
    std::size_t chunkSize = 0;
    std::size_t placed = 0;  // one thread: how many of the quads drew something
    bool valid = false;
};

// Doubles without padding between them, compared bit for bit.
static_assert(sizeof(display::Affine) == 6 * sizeof(double) && sizeof(Tint) == 4 * sizeof(double));
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
static_assert(sizeof(display::Graphics::Quad) == 10 * sizeof(float) + sizeof(int));

// Working memory kept from batch to batch, so a frame allocates nothing once warm.
struct Scratch {
    std::vector<PlacedTile> tiles;    // grown to the largest batch, never shrunk
    std::vector<Sampling> samplings;  // the same, one beside each tile
    // A banded batch is placed in chunks of quads; each chunk copies, per band, its tiles that
    // cross the band (chunk-major), and each band draws those copies in chunk order: its tiles
    // lie one after another in memory, however the quads are spread over the frame.
    std::vector<std::vector<PlacedTile>> crossing;
    std::vector<TileRun> runs;  // per band, one per chunk
    PlacedFrom from;
};

// True when `from` describes this batch exactly, laid out in `bands` (0: on one thread); else
// makes it describe it, placed tiles to follow.
bool placedBefore(PlacedFrom& from, const BatchContext& c, int bands, int chunks, int bandHeight,
                  std::size_t chunkSize) {
    const TileBatch& b = *c.batch;
    const PixelTarget& t = *c.target;
    const std::uint64_t sheet = b.sheet->serial(), version = c.image->version();
    const int tileCount = b.sheet->get_tileCount();
    if (from.valid && from.sheet == sheet && from.imageVersion == version && from.imagePixels == c.image->pixels() &&
        from.imageStride == c.image->stride() && from.tileCount == tileCount && sameBits(from.matrix, b.matrix) &&
        sameBits(from.tint, b.tint) && from.smooth == b.smooth && from.x0 == t.x0 && from.y0 == t.y0 &&
        from.x1 == t.x1 && from.y1 == t.y1 && from.bands == bands && from.chunks == chunks &&
        from.bandHeight == bandHeight && from.chunkSize == chunkSize && from.quads.size() == b.count &&
        std::memcmp(from.quads.data(), b.quads, b.count * sizeof(display::Graphics::Quad)) == 0)
        return true;
    from.valid = false;  // until the tiles are placed
    from.quads.assign(b.quads, b.quads + b.count);
    from.sheet = sheet;
    from.imageVersion = version;
    from.imagePixels = c.image->pixels();
    from.imageStride = c.image->stride();
    from.tileCount = tileCount;
    from.matrix = b.matrix;
    from.tint = b.tint;
    from.smooth = b.smooth;
    from.x0 = t.x0;
    from.y0 = t.y0;
    from.x1 = t.x1;
    from.y1 = t.y1;
    from.bands = bands;
    from.chunks = chunks;
    from.bandHeight = bandHeight;
    from.chunkSize = chunkSize;
    return false;
}

// Places quads [first, end) into tiles[first...]; returns how many drew something.
std::size_t placeRange(const BatchContext& c, Scratch& s, std::size_t first, std::size_t end) {
    std::size_t placed = first;
    for (std::size_t i = first; i < end; ++i)
        if (place(c, c.batch->quads[i], s.tiles[placed], s.samplings[placed])) ++placed;
    return placed - first;
}

struct BandedJob {
    const BatchContext* context;
    const TileKernels* kernels;
    Scratch* scratch;
    std::size_t chunkSize;
    int chunks, bands, bandHeight;

    int bandOf(int y) const { return (y - context->target->y0) / bandHeight; }
};

void placeChunk(void* job, int chunk) {
    BandedJob& j = *static_cast<BandedJob*>(job);
    Scratch& s = *j.scratch;
    const std::size_t first = std::size_t(chunk) * j.chunkSize;
    const std::size_t end = std::min(first + j.chunkSize, j.context->batch->count);
    const std::size_t placed = first < end ? placeRange(*j.context, s, first, end) : 0;
    std::vector<PlacedTile>* lists = &s.crossing[std::size_t(chunk) * std::size_t(j.bands)];
    for (int b = 0; b < j.bands; ++b) lists[b].clear();
    for (std::size_t i = first; i < first + placed; ++i)
        for (int b = j.bandOf(s.tiles[i].y0), last = j.bandOf(s.tiles[i].y1 - 1); b <= last; ++b)
            lists[b].push_back(s.tiles[i]);
}

void drawBandOf(void* job, int band) {
    const BandedJob& j = *static_cast<const BandedJob*>(job);
    const PixelTarget& t = *j.context->target;
    Scratch& s = *j.scratch;
    TileRun* runs = &s.runs[std::size_t(band) * std::size_t(j.chunks)];
    for (int c = 0; c < j.chunks; ++c) {
        const std::vector<PlacedTile>& list = s.crossing[std::size_t(c) * std::size_t(j.bands) + std::size_t(band)];
        runs[c] = {list.data(), list.size()};
    }
    const int y0 = t.y0 + band * j.bandHeight;
    j.kernels->drawBand(Band{t.pixels, t.stride, y0, std::min(t.y1, y0 + j.bandHeight)},
                        j.context->image->stride(), runs, std::size_t(j.chunks));
}

}  // namespace

BRIM_STATE_START(TileRenderer, 100) { return {}; }

TileRenderer::State::State() : kernels(&TileKernels::best()) { settings.threads = defaultThreads(); }
TileRenderer::State::State(State&&) noexcept = default;
TileRenderer::State& TileRenderer::State::operator=(State&&) noexcept = default;
TileRenderer::State::~State() = default;

TileRenderer::Settings TileRenderer::settings() {
    Settings s = state.settings;
    s.kernels = state.kernels;
    return s;
}

void TileRenderer::configure(const Settings& settings) {
    State& st = state;
    Settings s = settings;
    s.threads = std::clamp(s.threads, 1, 64);
    if (st.pool && st.pool->threads() != s.threads) st.pool = nullptr;
    st.kernels = s.kernels ? s.kernels : &TileKernels::best();
    s.kernels = nullptr;
    st.settings = s;
}

struct TileRenderer::PlacedBatch::Tiles {
    std::vector<PlacedTile> tiles;  // grown to the largest batch, never shrunk
    std::vector<Sampling> samplings;
    std::size_t count = 0;
    int imageStride = 0;
};

TileRenderer::PlacedBatch::PlacedBatch() : _tiles(std::make_unique<Tiles>()) {}
TileRenderer::PlacedBatch::~PlacedBatch() = default;
TileRenderer::PlacedBatch::PlacedBatch(PlacedBatch&&) noexcept = default;
TileRenderer::PlacedBatch& TileRenderer::PlacedBatch::operator=(PlacedBatch&&) noexcept = default;

void TileRenderer::prepare(const PixelTarget& target, const TileBatch& batch, PlacedBatch& out) {
    if (!out._tiles) out._tiles = std::make_unique<PlacedBatch::Tiles>();
    PlacedBatch::Tiles& p = *out._tiles;
    p.count = 0;
    if (!batch.sheet || !batch.quads || batch.count == 0) return;
    const display::BitmapData* image = batch.sheet->image().get();
    if (!image || !image->pixels() || target.x0 >= target.x1 || target.y0 >= target.y1) return;
    if (p.tiles.size() < batch.count) {
        p.tiles.resize(batch.count);
        p.samplings.resize(batch.count);
    }
    const BatchContext context{&target, &batch, image, batch.sheet->coverage()};
    for (std::size_t i = 0; i < batch.count; ++i)
        if (place(context, batch.quads[i], p.tiles[p.count], p.samplings[p.count])) ++p.count;
    p.imageStride = image->stride();
}

void TileRenderer::drawRows(const PlacedBatch& placed, std::uint32_t* rows, int stride, int y0, int y1) {
    const PlacedBatch::Tiles* p = placed._tiles.get();
    if (!p || p->count == 0 || !rows || y0 >= y1) return;
    const TileRun run{p->tiles.data(), p->count};
    state.kernels->drawBand(Band{rows, stride, y0, y1, y0}, p->imageStride, &run, 1);
}

void TileRenderer::blendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t mult[4]) {
    Mult m;
    std::copy(mult, mult + 4, m.c);
    state.kernels->blendSpan(dst, src, n, m);
}

bool TileRenderer::overwrites(const PixelTarget& target, const TileBatch& batch) {
    if (!batch.sheet || !batch.quads || batch.count == 0) return false;
    const display::BitmapData* image = batch.sheet->image().get();
    if (!image || !image->pixels() || target.x0 >= target.x1 || target.y0 >= target.y1) return false;
    const BatchContext context{&target, &batch, image, batch.sheet->coverage()};
    // The leading opaque tiles (a backdrop's, say), as many as are worth checking.
    constexpr int MOST = 128;
    struct Rect {
        int x0, y0, x1, y1;
    } rects[MOST];
    int n = 0;
    PlacedTile t;
    Sampling sampling;
    for (std::size_t i = 0; i < batch.count && n < MOST; ++i) {
        if (!place(context, batch.quads[i], t, sampling)) continue;  // draws nothing
        if (t.kind != PlacedTile::Solid) break;
        rects[n++] = {t.x0, t.y0, t.x1, t.y1};
    }
    // Between consecutive rectangle edges down the box, their spans must leave no gap.
    const Rect* spans[MOST];
    for (int y = target.y0; y < target.y1;) {
        int next = target.y1, m = 0;
        for (int i = 0; i < n; ++i) {
            const Rect& r = rects[i];
            if (r.y0 <= y && r.y1 > y) {
                spans[m++] = &r;
                next = std::min(next, r.y1);
            } else if (r.y0 > y) {
                next = std::min(next, r.y0);
            }
        }
        std::sort(spans, spans + m, [](const Rect* a, const Rect* b) { return a->x0 < b->x0; });
        int covered = target.x0;
        for (int i = 0; i < m && spans[i]->x0 <= covered; ++i) covered = std::max(covered, spans[i]->x1);
        if (covered < target.x1) return false;
        y = next;
    }
    return true;
}

void TileRenderer::draw(const PixelTarget& target, const TileBatch& batch) {
    if (!batch.sheet || !batch.quads || batch.count == 0) return;
    const display::BitmapData* image = batch.sheet->image().get();
    if (!image || !image->pixels() || !target.pixels || target.x0 >= target.x1 || target.y0 >= target.y1) return;

    thread_local Scratch scratch;
    if (scratch.tiles.size() < batch.count) {
        scratch.tiles.resize(batch.count);
        scratch.samplings.resize(batch.count);
    }
    const BatchContext context{&target, &batch, image, batch.sheet->coverage()};
    State& st = state;
    const int rows = target.y1 - target.y0;
    const int threads = st.settings.threads;

    if (threads <= 1 || batch.count < st.settings.bandedFrom || rows < 16) {
        if (!placedBefore(scratch.from, context, 0, 0, 0, 0)) {
            scratch.from.placed = placeRange(context, scratch, 0, batch.count);
            scratch.from.valid = true;
        }
        const TileRun run{scratch.tiles.data(), scratch.from.placed};
        st.kernels->drawBand(Band{target.pixels, target.stride, target.y0, target.y1}, image->stride(), &run, 1);
        return;
    }

    // Several bands per thread so the threads even out, none thinner than a few rows; the quads
    // are placed in as many chunks, also shared out.
    BandedJob job{&context, st.kernels, &scratch, 0, threads * 4, std::min(threads * 4, rows / 8), 0};
    job.bandHeight = (rows + job.bands - 1) / job.bands;
    job.chunkSize = (batch.count + std::size_t(job.chunks) - 1) / std::size_t(job.chunks);
    if (scratch.crossing.size() < std::size_t(job.chunks * job.bands)) scratch.crossing.resize(std::size_t(job.chunks * job.bands));
    scratch.runs.resize(std::size_t(job.chunks * job.bands));
    if (!st.pool) st.pool = std::make_unique<WorkerPool>(threads);
    if (!placedBefore(scratch.from, context, job.bands, job.chunks, job.bandHeight, job.chunkSize)) {
        st.pool->run(job.chunks, placeChunk, &job);
        scratch.from.valid = true;
    }
    st.pool->run(job.bands, drawBandOf, &job);
}

}  // namespace nme::render
