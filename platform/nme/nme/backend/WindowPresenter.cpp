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
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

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
    rt::Ref<display::BitmapData> frame;

    // The renderer path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;

    // The surface path. The last surface and geometry drawn tell when the bars need painting
    // again; `columns` maps each visible window column to its frame column.
    SDL_Surface* targetSurface = nullptr;
    void* targetPixels = nullptr;
    int targetW = 0, targetH = 0;
    bool sameLayout = false;              // the surface's pixels are 0xAARRGGBB words, as the frame's
    SDL_Surface* frameSurface = nullptr;  // for other window formats: SDL converts
    std::uint32_t* framePixels = nullptr;
    SDL_Rect drawn{0, 0, 0, 0};
    std::vector<int> columns;
    // Eight-pixel runs of `columns` for the vector copy: the first frame column each reads, and
    // the offset of each pixel from it (empty when a run spans more than eight frame pixels).
    std::vector<int> blockBase;
    std::vector<std::int32_t> blockLanes;
    bool repaint = true;

    ~State() {
        dropSurfaceImages();
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
    }

    void dropSurfaceImages() {
        if (frameSurface) SDL_FreeSurface(frameSurface);
        frameSurface = nullptr;
        framePixels = nullptr;
        targetSurface = nullptr;
        targetPixels = nullptr;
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

    // Notes this surface and frame; false when the frame cannot be handed to SDL.
    bool prepareSurface(SDL_Surface* surface) {
        if (surface == targetSurface && surface->pixels == targetPixels && surface->w == targetW &&
            surface->h == targetH && frame->pixels() == framePixels)
            return true;
        dropSurfaceImages();
        repaint = true;
        sameLayout = frameLayout(*surface->format);
        if (!sameLayout) {
            frameSurface = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels(), frame->get_width(), frame->get_height(),
                                                              32, frame->stride() * 4, SDL_PIXELFORMAT_ARGB8888);
            if (!frameSurface) return false;
            SDL_SetSurfaceBlendMode(frameSurface, SDL_BLENDMODE_NONE);
        }
        framePixels = frame->pixels();
        targetSurface = surface;
        targetPixels = surface->pixels;
        targetW = surface->w;
        targetH = surface->h;
        return true;
    }

    // The frame column or row nearest to the centre of window pixel `i` of a span `to` long.
    static int nearest(int i, int from, int to) {
        return std::min(from - 1, int((2 * std::int64_t(i) + 1) * from / (2 * std::int64_t(to))));
    }

    void mapColumns(int sw, int dw, int ox, int count) {
        columns.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) columns[std::size_t(i)] = nearest(ox + i, sw, dw);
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

    void gatherColumns(std::uint32_t* out, const std::uint32_t* in, int count) const {
        int done = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (kHaveAvx2 && !blockBase.empty()) {
            gatherRowAvx2(out, in, blockBase.data(), blockLanes.data(), int(blockBase.size()));
            done = int(blockBase.size()) * 8;
        }
#endif
        gatherRow(out + done, in, columns.data() + done, count - done);
    }

    // Copies the frame into `visible` (inside `dst`), scaled to `dst` by the nearest pixel. A row
    // that samples the same frame row as the one above is a copy of it.
    void copyScaled(SDL_Surface* surface, const SDL_Rect& dst, const SDL_Rect& visible) {
        const int sw = frame->get_width(), sh = frame->get_height();
        const int ox = visible.x - dst.x, oy = visible.y - dst.y;
        const bool plainRows = dst.w == sw;
        if (!plainRows && std::size_t(visible.w) != columns.size()) repaint = true;
        if (repaint && !plainRows) mapColumns(sw, dst.w, ox, visible.w);
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        const std::size_t bytes = std::size_t(visible.w) * 4;
        int lastRow = -1;
        std::uint32_t* last = nullptr;
        for (int r = 0; r < visible.h; ++r) {
            auto* out = reinterpret_cast<std::uint32_t*>(base + std::size_t(visible.y + r) * std::size_t(surface->pitch)) +
                        visible.x;
            const int row = nearest(oy + r, sh, dst.h);
            if (row == lastRow) {
                std::memcpy(out, last, bytes);
            } else {
                const std::uint32_t* in = frame->pixels() + std::size_t(row) * std::size_t(frame->stride());
                if (plainRows) {
                    std::memcpy(out, in + ox, bytes);
                } else {
                    gatherColumns(out, in, visible.w);
                }
            }
            lastRow = row;
            last = out;
        }
    }

    void presentSurface(const SDL_Rect& dst) {
        // Fetched every time: a resize replaces the surface.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface || !prepareSurface(surface)) return;
        if (!sameRect(dst, drawn)) repaint = true;
        const bool lock = SDL_MUSTLOCK(surface);
        if (lock && SDL_LockSurface(surface) != 0) return;
        if (repaint) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect clip{0, 0, surface->w, surface->h};
        SDL_Rect visible;
        bool any = SDL_IntersectRect(&dst, &clip, &visible) == SDL_TRUE;
        if (any && sameLayout) {
            copyScaled(surface, dst, visible);
        } else if (any) {
            SDL_Rect to = dst;
            SDL_BlitScaled(frameSurface, nullptr, surface, &to);
        }
        if (lock) SDL_UnlockSurface(surface);
        if (repaint) {
            SDL_UpdateWindowSurface(window);
        } else if (any) {
            SDL_UpdateWindowSurfaceRects(window, &visible, 1);
        }
        drawn = dst;
        repaint = false;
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
    if (!_s->frame || _s->frame->get_width() != sw || _s->frame->get_height() != sh)
        _s->frame = rt::make<display::BitmapData>(sw, sh, false, int(0xFF000000));
    render::renderStage(stage, *_s->frame);
    SDL_Rect dst{int(std::lround(offsetX)), int(std::lround(offsetY)), int(std::lround(sw * scale)),
                 int(std::lround(sh * scale))};
    if (dst.w <= 0 || dst.h <= 0) return;
    if (_s->path == Path::Renderer) {
        _s->presentRenderer(dst);
    } else {
        _s->presentSurface(dst);
    }
}

}  // namespace nme::backend
