#include "nme/backend/WindowPresenter.h"

#include <SDL.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/render/StageRenderer.h"
#include "nme/render/TileStage.h"
#include "rt/Error.h"

namespace nme::backend {

namespace {

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// One window row from one frame row, through a column map: out[i] = in[column[i]].
void gatherRow(std::uint32_t* out, const std::uint32_t* in, const int* column, int n) {
    for (int i = 0; i < n; ++i) out[i] = in[column[i]];
}

#if defined(__x86_64__) || defined(__i386__)
// The same, eight pixels at a time, where each run of eight window pixels samples eight frame
// pixels starting at base[b] (true when the frame is enlarged): a load and a lane shuffle. Each
// run goes to the `n` rows of `out` (window rows that sample the same frame row). Where the
// rows are 32-byte aligned, the stores bypass the cache: the window's pixels are read next by the
// display server, not by us, and a plain store would first fetch each line it overwrites.
__attribute__((target("avx2"))) void gatherRowAvx2(std::uint32_t* const* out, int n, const std::uint32_t* in,
                                                   const int* base, const std::int32_t* lanes, int blocks) {
    bool aligned = true;
    for (int j = 0; j < n; ++j) aligned = aligned && reinterpret_cast<std::uintptr_t>(out[j]) % 32 == 0;
    if (aligned) {
        for (int b = 0; b < blocks; ++b) {
            __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base[b]));
            __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * b));
            __m256i v = _mm256_permutevar8x32_epi32(from, pick);
            for (int j = 0; j < n; ++j) _mm256_stream_si256(reinterpret_cast<__m256i*>(out[j] + 8 * b), v);
        }
        return;
    }
    for (int b = 0; b < blocks; ++b) {
        __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base[b]));
        __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * b));
        __m256i v = _mm256_permutevar8x32_epi32(from, pick);
        for (int j = 0; j < n; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[j] + 8 * b), v);
    }
}

// Makes the cache-bypassing stores above visible to other cores before the window is shown.
__attribute__((target("avx2"))) void storeFence() { _mm_sfence(); }

// Whole blocks of eight from the left that are equal: where a scalar scan takes over.
__attribute__((target("avx2"))) int firstDifferenceAvx2(const std::uint32_t* a, const std::uint32_t* b, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i eq = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
        if (_mm256_movemask_epi8(eq) != -1) break;
    }
    return i;
}

// The same from the right, down to `lo` (a differing pixel).
__attribute__((target("avx2"))) int lastDifferenceAvx2(const std::uint32_t* a, const std::uint32_t* b, int lo,
                                                       int n) {
    int h = n;
    for (; h - 8 > lo; h -= 8) {
        __m256i eq = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + h - 8)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + h - 8)));
        if (_mm256_movemask_epi8(eq) != -1) break;
    }
    return h;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// Where rows `a` and `b` (n pixels) differ: the first differing pixel and one past the last;
// lo == hi when they are equal. A changed row mostly differs near its ends, so this stops early.
void changedSpan(const std::uint32_t* a, const std::uint32_t* b, int n, int& lo, int& hi) {
    int l = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (kHaveAvx2) l = firstDifferenceAvx2(a, b, n);
#endif
    while (l < n && a[l] == b[l]) ++l;
    lo = hi = l;
    if (l == n) return;
    int h = n;
#if defined(__x86_64__) || defined(__i386__)
    if (kHaveAvx2) h = lastDifferenceAvx2(a, b, l, n);
#endif
    while (h > l && a[h - 1] == b[h - 1]) --h;
    hi = h;
}

// Whether a GPU device node is there to be used. Without one, Mesa's GL can only run on the CPU,
// and nothing needs to load a GL driver to find that out.
bool gpuDeviceVisible() {
#ifdef __linux__
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/dri", ec)) {
        std::string name = entry.path().filename().string();
        if ((name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) &&
            ::access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return ::access("/dev/nvidiactl", R_OK | W_OK) == 0;
#else
    return true;
#endif
}

// The GL_RENDERER string of a context on a hidden window; empty when GL cannot be had.
std::string probeGLRenderer() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return {};
    std::string renderer;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int kGLRenderer = 0x1F01;
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (const unsigned char* name = getString ? getString(kGLRenderer) : nullptr)
            renderer = reinterpret_cast<const char*>(name);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return renderer;
}

}  // namespace

bool WindowPresenter::softwareRenderer(const char* glRenderer) {
    if (!glRenderer) return true;
    std::string s(glRenderer);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic"})
        if (s.find(soft) != std::string::npos) return true;
    return s.rfind("swr ", 0) == 0 || s == "swr";
}

WindowPresenter::Path WindowPresenter::choosePath() {
    if (const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) {
        bool off = std::strcmp(hint, "0") == 0 || SDL_strcasecmp(hint, "false") == 0 ||
                   SDL_strcasecmp(hint, "software") == 0;
        return off ? Path::Surface : Path::Renderer;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return Path::Surface;
    if (!gpuDeviceVisible()) return Path::Surface;
    std::string renderer = probeGLRenderer();
    return renderer.empty() || softwareRenderer(renderer.c_str()) ? Path::Surface : Path::Renderer;
}

const char* WindowPresenter::name(Path path) { return path == Path::Surface ? "surface" : "renderer"; }

struct WindowPresenter::State {
    SDL_Window* window = nullptr;
    Path path = Path::Surface;
    // Frames are drawn into these in turn, so the one before stays to compare with: only what
    // changed is copied to the window.
    rt::Ref<display::BitmapData> frames[2];
    int current = 0;
    display::BitmapData* frame = nullptr;
    display::BitmapData* previous = nullptr;  // what the window shows now, when not null

    // The renderer path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;

    // The surface path. The last surface and geometry drawn tell when the bars need painting
    // again; `columns` maps each visible window column to its frame column.
    SDL_Surface* targetSurface = nullptr;
    void* targetPixels = nullptr;
    int targetW = 0, targetH = 0, targetPitch = 0;
    bool sameLayout = false;              // the surface's pixels are 0xAARRGGBB words, as the frame's
    SDL_Surface* frameSurface = nullptr;  // for other window formats: SDL converts
    std::uint32_t* frameSurfacePixels = nullptr;
    // The window's own pixels under the stage, drawn into in place when no scaling is needed.
    rt::Ref<display::BitmapData> inPlace;
    SDL_Rect inPlaceRect{0, 0, 0, 0};
    SDL_Rect drawn{0, 0, 0, 0};
    std::vector<int> columns;
    int columnsKey[5] = {0, 0, 0, -1, 0};  // stage width, box width, first visible column, count, lead
    // Per frame column, the first visible window column that samples it or a later one.
    std::vector<int> firstColumn;
    // Eight-pixel runs of `columns` for the vector copy, from visible column `blockLead` on (where
    // the window's pixels are 32-byte aligned): the first frame column each reads, and the offset
    // of each pixel from it (empty when a run spans more than eight frame pixels).
    int blockLead = 0;
    std::vector<int> blockBase;
    std::vector<std::int32_t> blockLanes;
    // The visible window rows, in runs that sample the same frame row: that row, the first
    // visible row of the run and its length.
    struct RowRun {
        int row, first, count;
    };
    std::vector<RowRun> rowRuns;
    int rowsKey[4] = {0, 0, 0, -1};  // stage height, box height, first visible row, count
    bool repaint = true;
    // A few rows of the frame shown, kept to tell whether the next one changed nearly everywhere
    // (see changesNearlyEverywhere): the frame rows, the columns [sampleC0, sampleC1) and their
    // pixels, row after row. Empty when no frame was sampled.
    static constexpr int kSampleRows = 16;
    std::vector<int> sampleRows;
    int sampleC0 = 0, sampleC1 = 0;
    std::vector<std::uint32_t> samplePixels;
    // The last frame changed nearly everywhere: the next one is drawn over it (one frame's pixels
    // stay in the caches, not two) and copied whole, unless its rows show otherwise.
    bool overShown = false;
    // A stage of tile batches alone is composed kBandRows rows at a time into `band`, each band
    // copied to the window while it is in the cache: no frame is written out and read back.
    static constexpr int kBandRows = 16;
    render::TileStage tileStage;
    std::vector<std::uint32_t> band;

    ~State() {
        dropSurfaceImages();
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
    }

    void dropSurfaceImages() {
        if (frameSurface) SDL_FreeSurface(frameSurface);
        frameSurface = nullptr;
        frameSurfacePixels = nullptr;
        inPlace = nullptr;
        targetSurface = nullptr;
        targetPixels = nullptr;
        previous = nullptr;
    }

    bool openRenderer(bool vsync) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer = SDL_CreateRenderer(window, -1, flags);
        return renderer != nullptr;
    }

    bool openSurface() {
        // Else SDL would put a GL texture behind the window's surface.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        return SDL_GetWindowSurface(window) != nullptr;
    }

    // The frame to draw into next, stage-sized: the one not shown when `alternate`. With `two`,
    // both are made at once, so no later present allocates.
    display::BitmapData& nextFrame(int sw, int sh, bool alternate, bool two) {
        if (alternate) current ^= 1;
        rt::Ref<display::BitmapData>& f = frames[current];
        if (previous == f.get() || (previous && (previous->get_width() != sw || previous->get_height() != sh)))
            previous = nullptr;
        for (int i : {current, two ? current ^ 1 : current}) {
            rt::Ref<display::BitmapData>& g = frames[i];
            if (!g || g->get_width() != sw || g->get_height() != sh)
                g = rt::make<display::BitmapData>(sw, sh, false, int(0xFF000000));
        }
        return *f;
    }

    void presentRenderer(const SDL_Rect& dst) {
        const int sw = frame->get_width(), sh = frame->get_height();
        if (!texture || textureW != sw || textureH != sh) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, sw, sh);
            if (!texture) return;
            textureW = sw;
            textureH = sh;
        }
        SDL_UpdateTexture(texture, nullptr, frame->pixels(), frame->stride() * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }

    static bool frameLayout(const SDL_PixelFormat& f) {
        return f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000 && f.Gmask == 0x0000FF00 && f.Bmask == 0x000000FF &&
               (f.Amask == 0 || f.Amask == 0xFF000000);
    }

    // Notes this surface; a new one is painted whole.
    void prepareSurface(SDL_Surface* surface) {
        if (surface == targetSurface && surface->pixels == targetPixels && surface->w == targetW &&
            surface->h == targetH && surface->pitch == targetPitch)
            return;
        dropSurfaceImages();
        repaint = true;
        sameLayout = frameLayout(*surface->format);
        targetSurface = surface;
        targetPixels = surface->pixels;
        targetW = surface->w;
        targetH = surface->h;
        targetPitch = surface->pitch;
    }

    // The frame as an SDL surface, for SDL to convert; null when that cannot be had.
    SDL_Surface* convertibleFrame() {
        if (frameSurface && frameSurfacePixels == frame->pixels() && frameSurface->w == frame->get_width() &&
            frameSurface->h == frame->get_height())
            return frameSurface;
        if (frameSurface) SDL_FreeSurface(frameSurface);
        frameSurfacePixels = nullptr;
        frameSurface = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels(), frame->get_width(), frame->get_height(), 32,
                                                          frame->stride() * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!frameSurface) return nullptr;
        SDL_SetSurfaceBlendMode(frameSurface, SDL_BLENDMODE_NONE);
        frameSurfacePixels = frame->pixels();
        return frameSurface;
    }

    // The frame column or row nearest to the centre of window pixel `i` of a span `to` long.
    static int nearest(int i, int from, int to) {
        return std::min(from - 1, int((2 * std::int64_t(i) + 1) * from / (2 * std::int64_t(to))));
    }

    void mapRows(int sh, int dh, int oy, int count) {
        rowRuns.clear();
        for (int r = 0; r < count; ++r) {
            const int row = nearest(oy + r, sh, dh);
            if (!rowRuns.empty() && rowRuns.back().row == row)
                ++rowRuns.back().count;
            else
                rowRuns.push_back(RowRun{row, r, 1});
        }
    }

    void mapColumns(int sw, int dw, int ox, int count, int lead) {
        columns.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) columns[std::size_t(i)] = nearest(ox + i, sw, dw);
        firstColumn.assign(std::size_t(sw) + 1, count);
        for (int i = count - 1; i >= 0; --i) firstColumn[std::size_t(columns[std::size_t(i)])] = i;
        for (int c = sw - 1; c >= 0; --c)
            firstColumn[std::size_t(c)] = std::min(firstColumn[std::size_t(c)], firstColumn[std::size_t(c) + 1]);
        blockLead = std::min(lead, count);
        blockBase.clear();
        blockLanes.clear();
        if (sw < 8) return;
        for (int b = blockLead; b + 8 <= count; b += 8) {
            int base = std::min(columns[std::size_t(b)], sw - 8);
            if (columns[std::size_t(b) + 7] - base > 7) {
                blockBase.clear();
                blockLanes.clear();
                return;
            }
            blockBase.push_back(base);
            for (int k = 0; k < 8; ++k) blockLanes.push_back(columns[std::size_t(b + k)] - base);
        }
    }

    // Window rows written at once from one frame row.
    static constexpr int kMaxRows = 8;
    // How many window rows ahead of the copy the pages are touched.
    static constexpr int kAhead = 4;

    // Window columns [from, to) of the `n` (at most kMaxRows) rows `out`, from frame row `in`.
    void gatherColumns(std::uint32_t* const* out, int n, const std::uint32_t* in, int from, int to) const {
#if defined(__x86_64__) || defined(__i386__)
        const int blocks = int(blockBase.size());
        if (kHaveAvx2 && blocks > 0) {
            // Whole blocks inside [from, to); block b starts at column blockLead + 8 b.
            const int b0 = std::max(0, (from - blockLead + 7) / 8), b1 = std::min(blocks, (to - blockLead) / 8);
            if (b0 < b1) {
                const int v0 = blockLead + 8 * b0, v1 = blockLead + 8 * b1;
                std::uint32_t* at[kMaxRows] = {};
                for (int j = 0; j < n; ++j) at[j] = out[j] + v0;
                gatherRowAvx2(at, n, in, blockBase.data() + b0, blockLanes.data() + 8 * b0, b1 - b0);
                for (int j = 0; j < n; ++j) {
                    gatherRow(out[j] + from, in, columns.data() + from, v0 - from);
                    gatherRow(out[j] + v1, in, columns.data() + v1, to - v1);
                }
                return;
            }
        }
#endif
        gatherRow(out[0] + from, in, columns.data() + from, to - from);
        for (int j = 1; j < n; ++j) std::memcpy(out[j] + from, out[0] + from, std::size_t(to - from) * 4);
    }

    // The frame columns [c0, c1) that the visible part of the drawn box samples.
    void sampledColumns(const SDL_Rect& dst, const SDL_Rect& visible, int& c0, int& c1) const {
        if (dst.w == frame->get_width()) {
            c0 = visible.x - dst.x;
            c1 = c0 + visible.w;
        } else {
            c0 = columns.front();
            c1 = columns.back() + 1;
        }
    }

    // Window columns [from, to) of the window rows of `run` (inside `visible`) from frame row `in`:
    // its pixels from `lo` on when `plainRows` (unscaled), else through the column map.
    void writeRun(SDL_Surface* surface, const SDL_Rect& visible, const RowRun& run, const std::uint32_t* in, int lo,
                  int from, int to, bool plainRows) const {
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        // The window's pages are mostly out of the TLB by now, and a store that misses it waits
        // for the walk: touching the rows a few ahead overlaps the walks with the copy.
        for (int r = run.first + kAhead; r < std::min(visible.h, run.first + run.count + kAhead); ++r) {
            const auto* at =
                base + std::size_t(visible.y + r) * std::size_t(surface->pitch) + std::size_t(visible.x) * 4;
            for (std::size_t b = 0; b < std::size_t(visible.w) * 4; b += 4096) __builtin_prefetch(at + b);
            __builtin_prefetch(at + std::size_t(visible.w) * 4 - 1);
        }
        // The rows of a run sample the same frame row: each group is read from it once.
        for (int r = run.first; r < run.first + run.count; r += kMaxRows) {
            const int n = std::min(kMaxRows, run.first + run.count - r);
            std::uint32_t* out[kMaxRows];
            for (int j = 0; j < n; ++j)
                out[j] =
                    reinterpret_cast<std::uint32_t*>(base + std::size_t(visible.y + r + j) * std::size_t(surface->pitch)) +
                    visible.x;
            if (plainRows) {
                for (int j = 0; j < n; ++j) std::memcpy(out[j] + from, in + lo, std::size_t(to - from) * 4);
            } else {
                gatherColumns(out, n, in, from, to);
            }
        }
    }

    // Copies the frame into `visible` (inside `dst`), scaled to `dst` by the nearest pixel; with
    // `before` (what the window shows, drawn the same way), only the pixels whose frame pixel
    // changed. Returns the window box written (empty when nothing changed).
    SDL_Rect copyScaled(SDL_Surface* surface, const SDL_Rect& dst, const SDL_Rect& visible,
                        const display::BitmapData* before) {
        const int ox = visible.x - dst.x;
        const bool plainRows = dst.w == frame->get_width();
        int c0, c1;
        sampledColumns(dst, visible, c0, c1);
        int x0 = visible.w, x1 = 0, y0 = visible.h, y1 = 0;
        int lo = c0, hi = c1;
        for (const RowRun& run : rowRuns) {
            const std::uint32_t* in = frame->pixels() + std::size_t(run.row) * std::size_t(frame->stride());
            if (before) {
                const std::uint32_t* old = before->pixels() + std::size_t(run.row) * std::size_t(before->stride());
                changedSpan(in + c0, old + c0, c1 - c0, lo, hi);
                lo += c0;
                hi += c0;
            }
            if (lo == hi) continue;
            // The window columns that sample frame columns [lo, hi).
            const int from = plainRows ? lo - ox : firstColumn[std::size_t(lo)];
            const int to = plainRows ? hi - ox : firstColumn[std::size_t(hi)];
            if (from >= to) continue;
            writeRun(surface, visible, run, in, lo, from, to, plainRows);
            x0 = std::min(x0, from);
            x1 = std::max(x1, to);
            y0 = std::min(y0, run.first);
            y1 = run.first + run.count;
        }
#if defined(__x86_64__) || defined(__i386__)
        if (kHaveAvx2) storeFence();
#endif
        if (x0 >= x1) return SDL_Rect{visible.x, visible.y, 0, 0};
        return SDL_Rect{visible.x + x0, visible.y + y0, x1 - x0, y1 - y0};
    }

    // Whether the frame differs nearly everywhere from the one sampled last (the frame shown),
    // from a few rows spread over the visible ones: then comparing every row would find little
    // to skip, and the frame is copied whole. Then keeps the frame's own rows for the next.
    // Either way the window ends up the same; this only picks the cheaper copy.
    bool changesNearlyEverywhere(const SDL_Rect& dst, const SDL_Rect& visible) {
        int c0, c1;
        sampledColumns(dst, visible, c0, c1);
        const std::size_t runs = rowRuns.size();
        const std::size_t samples = std::min<std::size_t>(runs, kSampleRows);
        const std::size_t n = std::size_t(c1 - c0);
        const bool same = c0 == sampleC0 && c1 == sampleC1 && sampleRows.size() == samples;
        sampleRows.resize(samples);
        samplePixels.resize(samples * n);
        std::size_t whole = 0;
        bool compared = same && samples > 0;
        for (std::size_t i = 0; i < samples; ++i) {
            const int row = rowRuns[(2 * i + 1) * runs / (2 * samples)].row;
            const std::uint32_t* in = frame->pixels() + std::size_t(row) * std::size_t(frame->stride()) + c0;
            std::uint32_t* kept = samplePixels.data() + i * n;
            if (compared && sampleRows[i] == row) {
                int lo, hi;
                changedSpan(in, kept, int(n), lo, hi);
                if (4 * (hi - lo) >= 3 * int(n)) ++whole;
            } else {
                compared = false;
            }
            sampleRows[i] = row;
            std::memcpy(kept, in, n * 4);
        }
        sampleC0 = c0;
        sampleC1 = c1;
        return compared && 4 * whole >= 3 * samples;
    }

    // Whether the stage can be drawn straight into the window's pixels: the same pixel layout,
    // no scaling and all of it on the surface.
    bool drawsInPlace(SDL_Surface* surface, const SDL_Rect& dst, int sw, int sh) const {
        return path == Path::Surface && sameLayout && !SDL_MUSTLOCK(surface) && dst.w == sw && dst.h == sh &&
               dst.x >= 0 && dst.y >= 0 && dst.x + dst.w <= surface->w && dst.y + dst.h <= surface->h &&
               surface->pitch % 4 == 0;
    }

    void presentInPlace(display::Stage& stage, SDL_Surface* surface, const SDL_Rect& dst) {
        if (!sameRect(dst, drawn)) repaint = true;
        if (!inPlace || !sameRect(dst, inPlaceRect)) {
            auto* at = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                        std::size_t(dst.y) * std::size_t(surface->pitch)) +
                       dst.x;
            inPlace = display::BitmapData::wrap(at, dst.w, dst.h, surface->pitch / 4);
            inPlaceRect = dst;
        }
        if (repaint) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        render::renderStage(stage, *inPlace);
        showUnkept(dst, dst);
    }

    // Shows `changed` (all of the window on a repaint) of a present that kept no frame: the
    // window's pixels are no frame to compare the next with.
    void showUnkept(const SDL_Rect& dst, const SDL_Rect& changed) {
        if (repaint)
            SDL_UpdateWindowSurface(window);
        else
            SDL_UpdateWindowSurfaceRects(window, &changed, 1);
        drawn = dst;
        repaint = false;
        previous = nullptr;
    }

    // The stage collected in tileStage, composed a band of rows at a time and each band copied to
    // `visible` (inside `dst`) at once. The window then shows no frame kept in memory: the next
    // frame drawn whole is copied whole. False, with the window part drawn, when a band could not
    // be composed: the caller then draws the frame whole.
    bool presentBanded(SDL_Surface* surface, const SDL_Rect& dst, const SDL_Rect& visible) {
        const int sw = tileStage.width();
        if (repaint) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        const bool plainRows = dst.w == sw;
        const int lo = plainRows ? visible.x - dst.x : 0;  // the first frame column of an unscaled row
        band.resize(std::size_t(kBandRows) * std::size_t(sw));
        const int last = rowRuns.back().row + 1;
        std::size_t r = 0;
        for (int y0 = rowRuns.front().row; y0 < last; y0 += kBandRows) {
            const int y1 = std::min(last, y0 + kBandRows);
            if (!tileStage.draw(band.data(), sw, y0, y1)) {
                repaint = true;
                previous = nullptr;
                return false;
            }
            for (; r < rowRuns.size() && rowRuns[r].row < y1; ++r) {
                const RowRun& run = rowRuns[r];
                const std::uint32_t* in = band.data() + std::size_t(run.row - y0) * std::size_t(sw);
                writeRun(surface, visible, run, in, lo, 0, visible.w, plainRows);
            }
        }
#if defined(__x86_64__) || defined(__i386__)
        if (kHaveAvx2) storeFence();
#endif
        showUnkept(dst, visible);
        overShown = false;
        sampleRows.clear();
        return true;
    }

    void presentSurface(display::Stage& stage, const SDL_Rect& dst) {
        const int sw = stage.get_stageWidth(), sh = stage.get_stageHeight();
        // Fetched every time: a resize replaces the surface.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) return;
        prepareSurface(surface);
        if (drawsInPlace(surface, dst, sw, sh)) {
            presentInPlace(stage, surface, dst);
            return;
        }
        inPlace = nullptr;
        SDL_Rect clip{0, 0, surface->w, surface->h};
        SDL_Rect visible;
        bool any = SDL_IntersectRect(&dst, &clip, &visible) == SDL_TRUE;
        if (!sameRect(dst, drawn)) repaint = true;
        // The column map holds while the stage's width and the visible part of the drawn box do:
        // a stage of another size can be drawn to the same box.
        if (any && sameLayout && dst.w != sw) {
            // Blocks start where the window's pixels are 32-byte aligned, when its rows are.
            const int lead = (8 - visible.x % 8) % 8;
            const int key[5] = {sw, dst.w, visible.x - dst.x, visible.w, lead};
            if (repaint || !std::equal(key, key + 5, columnsKey)) {
                mapColumns(sw, dst.w, visible.x - dst.x, visible.w, lead);
                std::copy(key, key + 5, columnsKey);
            }
        }
        if (any && sameLayout) {
            const int key[4] = {sh, dst.h, visible.y - dst.y, visible.h};
            if (repaint || !std::equal(key, key + 4, rowsKey)) {
                mapRows(sh, dst.h, visible.y - dst.y, visible.h);
                std::copy(key, key + 4, rowsKey);
            }
        }
        if (any && sameLayout && !SDL_MUSTLOCK(surface) && !rowRuns.empty() && tileStage.collect(stage, sw, sh) &&
            presentBanded(surface, dst, visible))
            return;
        // Frames are drawn in turn into two buffers, so the one shown stays to compare with,
        // unless the last one changed nearly everywhere.
        display::BitmapData& next = nextFrame(sw, sh, sameLayout && !overShown, sameLayout);
        render::renderStage(stage, next);
        frame = &next;
        const bool lock = SDL_MUSTLOCK(surface);
        if (lock && SDL_LockSurface(surface) != 0) return;
        if (repaint) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect changed = visible;
        bool shown = true;
        if (any && sameLayout) {
            // Comparing pays where frames change in part; where they change whole (a backdrop
            // that changes colour), the frame is copied whole.
            const display::BitmapData* before = repaint ? nullptr : previous;
            overShown = changesNearlyEverywhere(dst, visible);
            if (overShown) before = nullptr;
            changed = copyScaled(surface, dst, visible, before);
        } else if (any) {
            SDL_Rect to = dst;
            SDL_Surface* from = convertibleFrame();
            shown = from && SDL_BlitScaled(from, nullptr, surface, &to) == 0;
        }
        if (lock) SDL_UnlockSurface(surface);
        if (repaint) {
            SDL_UpdateWindowSurface(window);
        } else if (any) {
            // A frame with no change still goes out, as every frame does.
            SDL_UpdateWindowSurfaceRects(window, changed.w > 0 ? &changed : &visible, 1);
        }
        drawn = dst;
        repaint = false;
        previous = shown ? frame : nullptr;
    }
};

WindowPresenter::WindowPresenter(SDL_Window* window, Path path, bool vsync) : _s(std::make_unique<State>()) {
    _s->window = window;
    _s->path = path;
    if (path == Path::Renderer && !_s->openRenderer(vsync)) {
        std::fprintf(stderr, "No accelerated renderer (%s): presenting through the window's surface\n", SDL_GetError());
        _s->path = Path::Surface;
    }
    if (_s->path == Path::Surface && !_s->openSurface()) {
        std::string why = SDL_GetError();
        if (!_s->openRenderer(vsync)) throw rt::Error("Cannot draw to the window: " + why);
        _s->path = Path::Renderer;
    }
}

WindowPresenter::~WindowPresenter() = default;

WindowPresenter::Path WindowPresenter::path() const { return _s->path; }

void WindowPresenter::exposed() { _s->repaint = true; }

void WindowPresenter::present(display::Stage& stage, double scale, double offsetX, double offsetY) {
    const int sw = stage.get_stageWidth(), sh = stage.get_stageHeight();
    if (sw <= 0 || sh <= 0) return;
    SDL_Rect dst{int(std::lround(offsetX)), int(std::lround(offsetY)), int(std::lround(sw * scale)),
                 int(std::lround(sh * scale))};
    if (_s->path == Path::Surface) {
        if (dst.w <= 0 || dst.h <= 0) {
            // Nothing shows, but the stage is still drawn, as before.
            _s->frame = &_s->nextFrame(sw, sh, false, false);
            render::renderStage(stage, *_s->frame);
            _s->previous = nullptr;
            return;
        }
        _s->presentSurface(stage, dst);
        return;
    }
    if (!_s->frames[0] || _s->frames[0]->get_width() != sw || _s->frames[0]->get_height() != sh)
        _s->frames[0] = rt::make<display::BitmapData>(sw, sh, false, int(0xFF000000));
    _s->frame = _s->frames[0].get();
    render::renderStage(stage, *_s->frame);
    if (dst.w <= 0 || dst.h <= 0) return;
    _s->presentRenderer(dst);
}

}  // namespace nme::backend
