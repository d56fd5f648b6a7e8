// Tile renderer throughput on a 1280 × 800 frame, 26 × 37 tiles with colour multipliers, one
// frame per iteration as the engine makes it (flush the batch into a sprite, composite):
// - translucent tiles unrotated, against a plain blend loop of the same arithmetic over the same
//   quads (the reference), and SDL2's software renderer. The reference skips each tile row's
//   fully transparent columns, as ours does, and masks only a row's last vector; it is written
//   for AVX2 and for AVX-512, and ours runs both with its AVX2 loops only and with the best
//   the processor has, so that each is compared with a loop of its own instruction set;
// - the same with quads that move every frame, so none is placed from the frame before;
// - opaque tiles with colour but no alpha (written, not blended);
// - rotated and scaled tiles, against SDL2;
// - translucent tiles on four threads (wall-clock time; the others count one thread's CPU time).
// The cases run in rounds (--rounds=N, see Rounds.h); prints the median of each ratio's per-round
// values, and tiles per 16.7 ms frame for each case.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Tilesheet.h"
#include "nme/render/TileKernels.h"
#include "nme/render/TileRenderer.h"
#include "Rounds.h"

namespace {

constexpr int FRAME_W = 1280, FRAME_H = 800, TILE_W = 26, TILE_H = 37;
constexpr int FLAGS = nme::display::Graphics::TILE_TRANS_2x2 | nme::display::Graphics::TILE_RGB |
                      nme::display::Graphics::TILE_ALPHA;

// Threads the tile renderer may use for one batch, and its span loops by name (empty: the best).
// False when this processor has no such loops.
bool useRenderer(int threads, const std::string& kernels = "") {
    auto s = nme::render::TileRenderer::settings();
    s.threads = threads;
    s.kernels = nullptr;
    if (!kernels.empty()) {
        std::size_t count = 0;
        const nme::render::TileKernels* const* sets = nme::render::TileKernels::available(count);
        for (std::size_t i = 0; i < count; ++i)
            if (kernels == sets[i]->name) s.kernels = sets[i];
        if (!s.kernels) return false;
    }
    nme::render::TileRenderer::configure(s);
    return true;
}

// Straight ARGB of the test sprite: a soft-edged ellipse, translucent everywhere; or the same
// colours fully opaque over the whole tile.
std::uint32_t tilePixel(int x, int y, bool opaque = false) {
    double dx = (x + 0.5 - TILE_W / 2.0) / (TILE_W / 2.0), dy = (y + 0.5 - TILE_H / 2.0) / (TILE_H / 2.0);
    double d = std::sqrt(dx * dx + dy * dy);
    int a = opaque ? 255 : d >= 1 ? 0 : int(200 * (1 - d * d)) + 20;
    return std::uint32_t(a) << 24 | std::uint32_t(40 + x * 8) << 16 | std::uint32_t(60 + y * 5) << 8 | 0xC0u;
}

struct Quad {
    double x, y, a, b, c, d, red, green, blue, alpha, angle, scale;
};

std::vector<Quad> makeQuads(int n, bool rotated, bool opaque = false) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> px(-TILE_W, FRAME_W), py(-TILE_H, FRAME_H), unit(0, 1),
        angle(0, 2 * M_PI), scale(0.5, 2.0);
    std::vector<Quad> quads;
    for (int i = 0; i < n; ++i) {
        Quad q{};
        q.x = std::floor(px(rng));
        q.y = std::floor(py(rng));
        q.angle = rotated ? angle(rng) : 0;
        q.scale = rotated ? scale(rng) : 1;
        q.a = std::cos(q.angle) * q.scale;
        q.b = std::sin(q.angle) * q.scale;
        q.c = -q.b;
        q.d = q.a;
        q.red = 0.5 + unit(rng) / 2;
        q.green = 0.5 + unit(rng) / 2;
        q.blue = 0.5 + unit(rng) / 2;
        q.alpha = 0.6 + unit(rng) * 0.4;
        if (opaque) q.alpha = 1;
        quads.push_back(q);
    }
    return quads;
}

std::vector<double> tileData(const std::vector<Quad>& quads) {
    std::vector<double> data;
    for (const Quad& q : quads)
        data.insert(data.end(), {q.x, q.y, 0, q.a, q.b, q.c, q.d, q.red, q.green, q.blue, q.alpha});
    return data;
}

// `moving`: every other frame the quads lie one pixel further right, so no frame's batch is the
// one before it and every quad is placed again.
void ours(benchmark::State& state, bool rotated, bool opaque, int threads, const char* kernels = "",
          bool moving = false) {
    const int n = int(state.range(0));
    if (!useRenderer(threads, kernels)) {
        state.SkipWithError((std::string("no ") + kernels + " on this processor").c_str());
        return;
    }
    auto image = rt::make<nme::display::BitmapData>(TILE_W, TILE_H, true, 0);
    for (int y = 0; y < TILE_H; ++y)
        for (int x = 0; x < TILE_W; ++x) image->setPixel32(x, y, int(tilePixel(x, y, opaque)));
    auto sheet = rt::make<nme::display::Tilesheet>(image);
    sheet->addTileRect(rt::make<nme::geom::Rectangle>(0, 0, TILE_W, TILE_H));
    auto frame = rt::make<nme::display::BitmapData>(FRAME_W, FRAME_H, false, int(0xFF000000));
    auto layer = rt::make<nme::display::Sprite>();
    const std::vector<double> data = tileData(makeQuads(n, rotated, opaque));
    std::vector<double> moved = data;
    for (std::size_t i = 0; i < moved.size(); i += 11) moved[i] += 1;
    bool odd = false;
    for (auto _ : state) {
        // One frame as the engine makes it: clear, flush the batch, composite.
        layer->get_graphics()->clear();
        layer->get_graphics()->drawTiles(sheet, moving && odd ? moved : data, false, FLAGS);
        odd = !odd;
        frame->draw(layer);
        benchmark::DoNotOptimize(frame->pixels());
    }
    useRenderer(1);
    state.SetItemsProcessed(state.iterations() * n);
}

std::uint16_t toMult(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 256;
    return std::uint16_t(v * 256 + 0.5);
}

// Which columns of each tile row hold any ink: [begin, end), empty for a row with none. Ours works
// the same out once per tile sheet.
struct InkedColumns {
    int begin, end;
};
std::vector<InkedColumns> inkedColumns(const std::uint32_t* tile, int tileStride) {
    std::vector<InkedColumns> rows;
    for (int y = 0; y < TILE_H; ++y) {
        const std::uint32_t* row = tile + std::ptrdiff_t(y) * tileStride;
        int begin = 0, end = TILE_W;
        while (begin < end && row[begin] >> 24 == 0) ++begin;
        while (end > begin && row[end - 1] >> 24 == 0) --end;
        rows.push_back({begin, end});
    }
    return rows;
}

// One quad's place and multipliers, as every reference loop takes them.
struct Placed {
    std::uint64_t mult;  // 0..256 for blue, green, red, alpha, in the order of a pixel's bytes
    int ix, iy;          // the tile's top-left pixel on the frame
};
Placed place(const double* q) {
    const double alpha = std::clamp(q[10], 0.0, 1.0);
    const std::uint16_t m[4] = {toMult(std::clamp(q[9], 0.0, 1.0) * alpha), toMult(std::clamp(q[8], 0.0, 1.0) * alpha),
                                toMult(std::clamp(q[7], 0.0, 1.0) * alpha), toMult(alpha)};
    Placed p;
    std::memcpy(&p.mult, m, 8);
    p.ix = int(std::ceil(q[0] - 0.5));
    p.iy = int(std::ceil(q[1] - 0.5));
    return p;
}

// The reference: the blend arithmetic of the tile renderer written as one plain loop per tile
// row, over the row's inked columns inside the frame, whole vectors unmasked and only the last
// one through a lane mask; each tile placed from the same values, with no other work at all.
// Eight premultiplied pixels scaled by the multipliers, then over eight others.
__attribute__((target("avx2"), always_inline)) inline __m256i blend8(__m256i sv, __m256i dv, __m256i mult) {
    const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128),
                  c257 = _mm256_set1_epi16(257);
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i slo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, sv), mult);
    __m256i shi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, sv), mult);
    __m256i ialo = _mm256_xor_si256(_mm256_shuffle_epi8(slo, spread), c255);
    __m256i iahi = _mm256_xor_si256(_mm256_shuffle_epi8(shi, spread), c255);
    __m256i tlo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), ialo), c128);
    __m256i thi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), iahi), c128);
    tlo = _mm256_add_epi16(slo, _mm256_mulhi_epu16(tlo, c257));
    thi = _mm256_add_epi16(shi, _mm256_mulhi_epu16(thi, c257));
    return _mm256_packus_epi16(tlo, thi);
}

__attribute__((target("avx2"))) void referenceFrameAvx2(std::uint32_t* frame, int stride, const std::uint32_t* tile,
                                                        int tileStride, const InkedColumns* inked, const double* data,
                                                        std::size_t count) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (std::size_t i = 0; i + 11 <= count; i += 11) {
        const Placed p = place(data + i);
        const __m256i mult = _mm256_set1_epi64x(static_cast<long long>(p.mult));
        const int y0 = std::max(p.iy, 0), y1 = std::min(p.iy + TILE_H, FRAME_H);
        for (int y = y0; y < y1; ++y) {
            const InkedColumns& row = inked[y - p.iy];
            const int x0 = std::max(p.ix + row.begin, 0), x1 = std::min(p.ix + row.end, FRAME_W);
            std::uint32_t* d = frame + std::ptrdiff_t(y) * stride;
            const std::uint32_t* s = tile + std::ptrdiff_t(y - p.iy) * tileStride - p.ix;
            int x = x0;
            for (; x + 8 <= x1; x += 8) {
                __m256i* dp = reinterpret_cast<__m256i*>(d + x);
                _mm256_storeu_si256(dp, blend8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)),
                                               _mm256_loadu_si256(dp), mult));
            }
            if (x < x1) {
                const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(x1 - x), lanes);
                const __m256i sv = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + x), mask);
                const __m256i dv = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + x), mask);
                _mm256_maskstore_epi32(reinterpret_cast<int*>(d + x), mask, blend8(sv, dv, mult));
            }
        }
    }
}

// The same sixteen pixels at a time. (GCC 12's _mm512_undefined_epi32 initialises a value from
// itself, which -Wmaybe-uninitialized reports in every masked intrinsic inlined here.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx2,avx512f,avx512bw"), always_inline)) inline __m512i blend16(__m512i sv, __m512i dv,
                                                                                      __m512i mult) {
    const __m512i zero = _mm512_setzero_si512(), c255 = _mm512_set1_epi16(255), c128 = _mm512_set1_epi16(128),
                  c257 = _mm512_set1_epi16(257);
    const __m512i spread =
        _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    __m512i slo = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(zero, sv), mult);
    __m512i shi = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(zero, sv), mult);
    __m512i ialo = _mm512_xor_si512(_mm512_shuffle_epi8(slo, spread), c255);
    __m512i iahi = _mm512_xor_si512(_mm512_shuffle_epi8(shi, spread), c255);
    __m512i tlo = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(dv, zero), ialo), c128);
    __m512i thi = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(dv, zero), iahi), c128);
    tlo = _mm512_add_epi16(slo, _mm512_mulhi_epu16(tlo, c257));
    thi = _mm512_add_epi16(shi, _mm512_mulhi_epu16(thi, c257));
    return _mm512_packus_epi16(tlo, thi);
}

__attribute__((target("avx2,avx512f,avx512bw"))) void referenceFrameAvx512(std::uint32_t* frame, int stride,
                                                                          const std::uint32_t* tile, int tileStride,
                                                                          const InkedColumns* inked, const double* data,
                                                                          std::size_t count) {
    for (std::size_t i = 0; i + 11 <= count; i += 11) {
        const Placed p = place(data + i);
        const __m512i mult = _mm512_set1_epi64(static_cast<long long>(p.mult));
        const int y0 = std::max(p.iy, 0), y1 = std::min(p.iy + TILE_H, FRAME_H);
        for (int y = y0; y < y1; ++y) {
            const InkedColumns& row = inked[y - p.iy];
            const int x0 = std::max(p.ix + row.begin, 0), x1 = std::min(p.ix + row.end, FRAME_W);
            std::uint32_t* d = frame + std::ptrdiff_t(y) * stride;
            const std::uint32_t* s = tile + std::ptrdiff_t(y - p.iy) * tileStride - p.ix;
            int x = x0;
            for (; x + 16 <= x1; x += 16)
                _mm512_storeu_si512(d + x, blend16(_mm512_loadu_si512(s + x), _mm512_loadu_si512(d + x), mult));
            if (x < x1) {
                const __mmask16 mask = __mmask16((1u << (x1 - x)) - 1);
                _mm512_mask_storeu_epi32(
                    d + x, mask, blend16(_mm512_maskz_loadu_epi32(mask, s + x), _mm512_maskz_loadu_epi32(mask, d + x), mult));
            }
        }
    }
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool hasAvx512() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

void reference(benchmark::State& state, bool avx512) {
    if (avx512 ? !hasAvx512() : !__builtin_cpu_supports("avx2")) {
        state.SkipWithError(avx512 ? "no AVX-512" : "no AVX2");
        return;
    }
    const int n = int(state.range(0));
    // Premultiplied tile pixels, as the bitmap keeps them.
    auto image = rt::make<nme::display::BitmapData>(TILE_W, TILE_H, true, 0);
    for (int y = 0; y < TILE_H; ++y)
        for (int x = 0; x < TILE_W; ++x) image->setPixel32(x, y, int(tilePixel(x, y)));
    const std::vector<InkedColumns> inked = inkedColumns(image->pixels(), image->stride());
    auto frame = rt::make<nme::display::BitmapData>(FRAME_W, FRAME_H, false, int(0xFF000000));
    const std::vector<double> data = tileData(makeQuads(n, false));
    auto draw = avx512 ? referenceFrameAvx512 : referenceFrameAvx2;
    {
        // The same work as ours: one frame of each, compared pixel for pixel.
        auto sheet = rt::make<nme::display::Tilesheet>(image);
        sheet->addTileRect(rt::make<nme::geom::Rectangle>(0, 0, TILE_W, TILE_H));
        auto layer = rt::make<nme::display::Sprite>();
        layer->get_graphics()->drawTiles(sheet, data, false, FLAGS);
        auto expected = rt::make<nme::display::BitmapData>(FRAME_W, FRAME_H, false, int(0xFF000000));
        useRenderer(1);
        expected->draw(layer);
        draw(frame->pixels(), frame->stride(), image->pixels(), image->stride(), inked.data(), data.data(), data.size());
        for (int y = 0; y < FRAME_H; ++y)
            if (std::memcmp(frame->pixels() + std::ptrdiff_t(y) * frame->stride(),
                            expected->pixels() + std::ptrdiff_t(y) * expected->stride(), FRAME_W * 4) != 0) {
                state.SkipWithError("the reference draws other pixels than ours");
                return;
            }
    }
    for (auto _ : state) {
        draw(frame->pixels(), frame->stride(), image->pixels(), image->stride(), inked.data(), data.data(), data.size());
        benchmark::DoNotOptimize(frame->pixels());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void sdl(benchmark::State& state, bool rotated) {
    const int n = int(state.range(0));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, FRAME_W, FRAME_H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, TILE_W, TILE_H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!renderer || !tile) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (int y = 0; y < TILE_H; ++y)
        for (int x = 0; x < TILE_W; ++x)
            static_cast<std::uint32_t*>(tile->pixels)[y * (tile->pitch / 4) + x] = tilePixel(x, y);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, tile);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<Quad> quads = makeQuads(n, rotated);
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Quad& q : quads) {
            SDL_SetTextureColorMod(texture, Uint8(q.red * 255), Uint8(q.green * 255), Uint8(q.blue * 255));
            SDL_SetTextureAlphaMod(texture, Uint8(q.alpha * 255));
            SDL_FRect dst{float(q.x), float(q.y), float(TILE_W * q.scale), float(TILE_H * q.scale)};
            const SDL_FPoint centre{0, 0};
            if (rotated)
                SDL_RenderCopyExF(renderer, texture, nullptr, &dst, q.angle * 180 / M_PI, &centre, SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
    state.SetItemsProcessed(state.iterations() * n);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(tile);
    SDL_FreeSurface(target);
}

constexpr int TILES = 20000, MANY_TILES = 80000;

}  // namespace

int main(int argc, char** argv) {
    bench::Rounds rounds(argc, argv);
    auto tiles = [](benchmark::internal::Benchmark* b) { b->Arg(TILES)->Unit(benchmark::kMillisecond); };
    rounds.add("ours/identity", [](benchmark::State& s) { ours(s, false, false, 1); }, tiles);
    rounds.add("ours/identity_moving", [](benchmark::State& s) { ours(s, false, false, 1, "", true); }, tiles);
    // The loops of an instruction set this processor lacks are left out, not failed.
    if (__builtin_cpu_supports("avx2")) {
        rounds.add("ours/identity_avx2", [](benchmark::State& s) { ours(s, false, false, 1, "avx2"); }, tiles);
        rounds.add("reference/avx2", [](benchmark::State& s) { reference(s, false); }, tiles);
    }
    if (hasAvx512()) rounds.add("reference/avx512", [](benchmark::State& s) { reference(s, true); }, tiles);
    rounds.add("ours/opaque", [](benchmark::State& s) { ours(s, false, true, 1); }, tiles);
    rounds.add("ours/rotated_scaled", [](benchmark::State& s) { ours(s, true, false, 1); }, tiles);
    rounds.add("ours/identity_4_threads", [](benchmark::State& s) { ours(s, false, false, 4); },
               [](benchmark::internal::Benchmark* b) { b->Arg(MANY_TILES)->UseRealTime()->Unit(benchmark::kMillisecond); });
    rounds.add("sdl/identity", [](benchmark::State& s) { sdl(s, false); }, tiles);
    rounds.add("sdl/rotated_scaled", [](benchmark::State& s) { sdl(s, true); }, tiles);
    rounds.registerAll();

    // Each ratio is how many times as many tiles the first side draws in a frame as the second:
    // the second's time over the first's, round by round.
    const std::string n = "/" + std::to_string(TILES);
    const std::string best = nme::render::TileKernels::best().name;
    rounds.ratio("ours, translucent, AVX2 only / plain AVX2 loop", "reference/avx2" + n, "ours/identity_avx2" + n);
    rounds.ratio("ours, translucent, " + best + " / plain AVX2 loop", "reference/avx2" + n, "ours/identity" + n);
    rounds.ratio("ours, translucent, " + best + " / plain AVX-512 loop", "reference/avx512" + n, "ours/identity" + n);
    rounds.ratio("ours, translucent, moving, " + best + " / plain AVX-512 loop", "reference/avx512" + n,
                 "ours/identity_moving" + n);
    rounds.ratio("ours, translucent, moving / the same unmoved", "ours/identity" + n, "ours/identity_moving" + n);
    rounds.ratio("ours, opaque / ours, translucent", "ours/identity" + n, "ours/opaque" + n);
    rounds.ratio("ours, translucent, one core / SDL2 software", "sdl/identity" + n, "ours/identity" + n);
    rounds.ratio("ours, rotated and scaled / SDL2 software", "sdl/rotated_scaled" + n, "ours/rotated_scaled" + n);
    const int rc = bench::runMain(argc, argv, &rounds);

    // Tiles per 16.7 ms frame, from the median time of each case.
    auto perFrame = [&](const std::string& name, int count) {
        const double s = rounds.median(name);
        return s > 0 ? count * (1 / 60.0) / s : 0.0;
    };
    std::printf("tiles per 16.7 ms frame (median over rounds):\n");
    for (const char* name : {"ours/identity", "ours/identity_moving", "ours/identity_avx2", "reference/avx2", "reference/avx512", "ours/opaque",
                             "ours/rotated_scaled", "sdl/identity", "sdl/rotated_scaled"})
        if (double f = perFrame(name + n, TILES); f > 0) std::printf("  %-34s %7.0f\n", name, f);
    if (double f = perFrame("ours/identity_4_threads/" + std::to_string(MANY_TILES) + "/real_time", MANY_TILES); f > 0)
        std::printf("  %-34s %7.0f\n", "ours/identity_4_threads", f);
    return rc;
}
