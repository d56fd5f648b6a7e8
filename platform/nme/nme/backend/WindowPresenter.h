#pragma once

#include <memory>

struct SDL_Window;

namespace nme::display {
class Stage;
}

namespace nme::backend {

// Hands the composited stage to a window. The frame is finished in memory, so a GPU adds only an
// upload and a scale: where GL would run on the CPU (a software rasteriser) or is missing, the
// frame is copied straight into the window's own surface (no GL context, no extra threads);
// where a real GPU exists, it goes through SDL's accelerated renderer. Either way the stage is
// drawn at the viewport's scale and offset, nearest pixel, and the rest of the window is black.
// On the surface, an unscaled stage that fits the window is drawn straight into the window's
// pixels; otherwise frames are drawn in turn into two buffers and only the window pixels whose
// frame pixel changed since the last present are copied, except that a frame changed nearly
// everywhere (told from a few of its rows) is copied whole and the next drawn over it. A stage of
// tile batches and moved text fields alone (the engine's tile path) is instead composed a band of
// rows at a time, each band scaled into the window while it is still in the cache. The frames
// and the window's buffers are kept while the sizes stay: once both frames exist, a present
// allocates nothing.
class WindowPresenter {
public:
    enum class Path { Surface, Renderer };

    // The path for windows of the current video driver (SDL's video must be up). SDL's hint
    // SDL_FRAMEBUFFER_ACCELERATION decides when set: "0", "false" or "software" the surface,
    // any other value the renderer. Otherwise the surface unless a real GPU renders GL.
    static Path choosePath();
    // Whether a GL_RENDERER string names a software rasteriser.
    static bool softwareRenderer(const char* glRenderer);
    static const char* name(Path path);

    // Sets `window` up for `path`, or for the other path when that one cannot be had.
    WindowPresenter(SDL_Window* window, Path path, bool vsync);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    Path path() const;
    // Composites `stage` and shows it at `scale` with its top-left corner at (offsetX, offsetY)
    // in window pixels.
    void present(display::Stage& stage, double scale, double offsetX, double offsetY);
    // The window was uncovered: the next present repaints all of it.
    void exposed();

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace nme::backend
