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
// pixels starting at base[b] (true when the frame is enlarged): a load and a lane shuffle.
__attribute__((target("avx2"))) void gatherRowAvx2(std::uint32_t* out, const std::uint32_t* in, const int* base,
                                                   const std::int32_t* lanes, int blocks) {
    for (int b = 0; b < blocks; ++b) {
        __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base[b]));
        __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), _mm256_permutevar8x32_epi32(from, pick));
    }
}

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
    int columnsKey[4] = {0, 0, 0, -1};  // stage width, box width, first visible column, count
    // Per frame column, the first visible window column that samples it or a later one.
    std::vector<int> firstColumn;
    // Eight-pixel runs of `columns` for the vector copy: the first frame column each reads, and
    // the offset of each pixel from it (empty when a run spans more than eight frame pixels).
    std::vector<int> blockBase;
    std::vector<std::int32_t> blockLanes;
    bool repaint = true;
    // Frames to copy whole, without comparing, after one that changed nearly everywhere.
    static constexpr int kWholeFrames = 60;
    int wholeFrames = 0;
    bool changedWhole = false;  // of the last frame compared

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

    void mapColumns(int sw, int dw, int ox, int count) {
        columns.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) columns[std::size_t(i)] = nearest(ox + i, sw, dw);
        firstColumn.assign(std::size_t(sw) + 1, count);
        for (int i = count - 1; i >= 0; --i) firstColumn[std::size_t(columns[std::size_t(i)])] = i;
        for (int c = sw - 1; c >= 0; --c)
            firstColumn[std::size_t(c)] = std::min(firstColumn[std::size_t(c)], firstColumn[std::size_t(c) + 1]);
        blockBase.clear();
        blockLanes.clear();
        if (sw < 8) return;
        for (int b = 0; b + 8 <= count; b += 8) {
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

    // Window columns [from, to) of one row, from frame row `in`.
    void gatherColumns(std::uint32_t* out, const std::uint32_t* in, int from, int to) const {
#if defined(__x86_64__) || defined(__i386__)
        const int blocks = int(blockBase.size());
        if (kHaveAvx2 && blocks > 0) {
            const int b0 = (from + 7) / 8, b1 = std::min(blocks, to / 8);
            if (b0 < b1) {
                gatherRow(out + from, in, columns.data() + from, 8 * b0 - from);
                gatherRowAvx2(out + 8 * b0, in, blockBase.data() + b0, blockLanes.data() + 8 * b0, b1 - b0);
                from = 8 * b1;
            }
        }
#endif
        gatherRow(out + from, in, columns.data() + from, to - from);
    }

    // Copies the frame into `visible` (inside `dst`), scaled to `dst` by the nearest pixel; with
    // `before` (what the window shows, drawn the same way), only the pixels whose frame pixel
    // changed. Returns the window box written (empty when nothing changed).
    SDL_Rect copyScaled(SDL_Surface* surface, const SDL_Rect& dst, const SDL_Rect& visible,
                        const display::BitmapData* before) {
        const int sw = frame->get_width(), sh = frame->get_height();
        const int ox = visible.x - dst.x, oy = visible.y - dst.y;
        const bool plainRows = dst.w == sw;
        // The frame columns the visible part samples.
        const int c0 = plainRows ? ox : columns.front(), c1 = plainRows ? ox + visible.w : columns.back() + 1;
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        int x0 = visible.w, x1 = 0, y0 = visible.h, y1 = 0;
        int lastRow = -1, lo = 0, hi = 0, rows = 0, wholeRows = 0;
        std::uint32_t* last = nullptr;
        for (int r = 0; r < visible.h; ++r) {
            const int row = nearest(oy + r, sh, dst.h);
            const std::uint32_t* in = frame->pixels() + std::size_t(row) * std::size_t(frame->stride());
            const bool repeat = row == lastRow;
            if (!repeat) {
                lastRow = row;
                if (before) {
                    const std::uint32_t* old = before->pixels() + std::size_t(row) * std::size_t(before->stride());
                    changedSpan(in + c0, old + c0, c1 - c0, lo, hi);
                    lo += c0;
                    hi += c0;
                    ++rows;
                    if (4 * (hi - lo) >= 3 * (c1 - c0)) ++wholeRows;
                } else {
                    lo = c0;
                    hi = c1;
                }
            }
            if (lo == hi) continue;
            // The window columns that sample frame columns [lo, hi).
            const int from = plainRows ? lo - ox : firstColumn[std::size_t(lo)];
            const int to = plainRows ? hi - ox : firstColumn[std::size_t(hi)];
            if (from >= to) continue;
            auto* out = reinterpret_cast<std::uint32_t*>(base + std::size_t(visible.y + r) * std::size_t(surface->pitch)) +
                        visible.x;
            // A row that samples the same frame row as the one above is a copy of it.
            if (repeat && last)
                std::memcpy(out + from, last + from, std::size_t(to - from) * 4);
            else if (plainRows)
                std::memcpy(out + from, in + lo, std::size_t(to - from) * 4);
            else
                gatherColumns(out, in, from, to);
            last = out;
            x0 = std::min(x0, from);
            x1 = std::max(x1, to);
            y0 = std::min(y0, r);
            y1 = r + 1;
        }
        changedWhole = rows > 0 && 4 * wholeRows >= 3 * rows;
        if (x0 >= x1) return SDL_Rect{visible.x, visible.y, 0, 0};
        return SDL_Rect{visible.x + x0, visible.y + y0, x1 - x0, y1 - y0};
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
        if (repaint) {
            SDL_UpdateWindowSurface(window);
        } else {
            SDL_UpdateWindowSurfaceRects(window, &dst, 1);
        }
        drawn = dst;
        repaint = false;
        previous = nullptr;  // the window's pixels are no frame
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
        // Comparing pays where frames change in part; where they change whole (a backdrop that
        // changes colour), the frame is drawn over the one shown and copied whole for a while.
        const bool compare = sameLayout && wholeFrames == 0;
        if (wholeFrames > 0) --wholeFrames;
        display::BitmapData& next = nextFrame(sw, sh, compare, sameLayout);
        render::renderStage(stage, next);
        frame = &next;
        SDL_Rect clip{0, 0, surface->w, surface->h};
        SDL_Rect visible;
        bool any = SDL_IntersectRect(&dst, &clip, &visible) == SDL_TRUE;
        if (!sameRect(dst, drawn)) repaint = true;
        // The column map holds while the stage's width and the visible part of the drawn box do:
        // a stage of another size can be drawn to the same box.
        if (any && sameLayout && dst.w != sw) {
            const int key[4] = {sw, dst.w, visible.x - dst.x, visible.w};
            if (repaint || !std::equal(key, key + 4, columnsKey)) {
                mapColumns(sw, dst.w, visible.x - dst.x, visible.w);
                std::copy(key, key + 4, columnsKey);
            }
        }
        const bool lock = SDL_MUSTLOCK(surface);
        if (lock && SDL_LockSurface(surface) != 0) return;
        if (repaint) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect changed = visible;
        bool shown = true;
        if (any && sameLayout) {
            const display::BitmapData* before = repaint ? nullptr : previous;
            changed = copyScaled(surface, dst, visible, before);
            if (before && changedWhole) wholeFrames = kWholeFrames;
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
