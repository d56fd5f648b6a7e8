#include "nme/backend/WindowPresenter.h"

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/render/StageRenderer.h"
#include "rt/Error.h"

namespace nme::backend {

namespace {

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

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

    // The surface path: pixman images over the frame and the window's surface, remade only
    // when either changes. The last geometry drawn tells when the bars need painting again.
    pixman_image_t* source = nullptr;
    std::uint32_t* sourcePixels = nullptr;
    pixman_image_t* target = nullptr;
    SDL_Surface* targetSurface = nullptr;
    void* targetPixels = nullptr;
    int targetW = 0, targetH = 0;
    SDL_Surface* frameSurface = nullptr;  // for window formats pixman is not given
    SDL_Rect drawn{0, 0, 0, 0};
    bool repaint = true;

    ~State() {
        dropSurfaceImages();
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
    }

    void dropSurfaceImages() {
        if (source) pixman_image_unref(source);
        if (target) pixman_image_unref(target);
        if (frameSurface) SDL_FreeSurface(frameSurface);
        source = target = nullptr;
        frameSurface = nullptr;
        sourcePixels = nullptr;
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

    // pixman's format for a 32-bit window surface laid out as the frame is (0xAARRGGBB words).
    static pixman_format_code_t pixmanFormat(const SDL_PixelFormat& f) {
        if (f.BytesPerPixel != 4 || f.Rmask != 0x00FF0000 || f.Gmask != 0x0000FF00 || f.Bmask != 0x000000FF)
            return pixman_format_code_t(0);
        return f.Amask == 0xFF000000 ? PIXMAN_a8r8g8b8 : f.Amask == 0 ? PIXMAN_x8r8g8b8 : pixman_format_code_t(0);
    }

    // Makes the images for this frame and surface; false when the surface is not drawable.
    bool prepareSurfaceImages(SDL_Surface* surface) {
        const int sw = frame->get_width(), sh = frame->get_height();
        bool surfaceChanged = surface != targetSurface || surface->pixels != targetPixels || surface->w != targetW ||
                              surface->h != targetH;
        bool frameChanged = frame->pixels() != sourcePixels;
        if (!surfaceChanged && !frameChanged) return true;
        dropSurfaceImages();
        repaint = true;
        pixman_format_code_t format = pixmanFormat(*surface->format);
        if (format) {
            source = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, frame->pixels(), frame->stride() * 4);
            target = pixman_image_create_bits(format, surface->w, surface->h, static_cast<std::uint32_t*>(surface->pixels),
                                              surface->pitch);
            if (!source || !target) return false;
            // Edge pixels are repeated, so rounding at the far edge never samples outside the frame.
            pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
            pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        } else {
            frameSurface = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels(), sw, sh, 32, frame->stride() * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
            if (!frameSurface) return false;
            SDL_SetSurfaceBlendMode(frameSurface, SDL_BLENDMODE_NONE);
        }
        sourcePixels = frame->pixels();
        targetSurface = surface;
        targetPixels = surface->pixels;
        targetW = surface->w;
        targetH = surface->h;
        return true;
    }

    void presentSurface(const SDL_Rect& dst) {
        // Fetched every time: a resize replaces the surface.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface || !prepareSurfaceImages(surface)) return;
        if (!sameRect(dst, drawn)) repaint = true;
        const bool lock = SDL_MUSTLOCK(surface);
        if (lock && SDL_LockSurface(surface) != 0) return;
        if (repaint) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect clip{0, 0, surface->w, surface->h};
        SDL_Rect visible;
        bool any = SDL_IntersectRect(&dst, &clip, &visible) == SDL_TRUE;
        if (any && target) {
            const int sw = frame->get_width(), sh = frame->get_height();
            if (dst.w == sw && dst.h == sh) {
                pixman_image_set_transform(source, nullptr);  // a plain copy
            } else {
                pixman_transform_t t;
                pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dst.w),
                                            pixman_double_to_fixed(double(sh) / dst.h));
                pixman_image_set_transform(source, &t);
            }
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, visible.x - dst.x, visible.y - dst.y, 0, 0,
                                     visible.x, visible.y, visible.w, visible.h);
        } else if (any && frameSurface) {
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
