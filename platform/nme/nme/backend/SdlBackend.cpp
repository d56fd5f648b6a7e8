#include "nme/backend/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <string>

#include "nme/Lib.h"
#include "nme/backend/LoopWaiter.h"
#include "nme/backend/SdlAudio.h"
#include "nme/backend/SdlDisplayProbe.h"
#include "nme/backend/SdlEvents.h"
#include "nme/backend/WindowPresenter.h"
#include "nme/core/Platform.h"
#include "rt/Error.h"

namespace nme::backend {

namespace {

// Below about 20 frames a second, events are still read this often.
constexpr double kMaxPumpGapMs = 50;

}  // namespace

struct SdlBackend::State {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool videoUp = false;
    std::string noVideo;  // why open() must refuse, when video could not start
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowPresenter> presenter;
    int width = 640, height = 480;  // before the window exists
    bool fullScreen = false;
    bool cursorVisible = true;
    std::unique_ptr<SdlAudio> audio;
    std::unique_ptr<SdlEvents> events = std::make_unique<SdlEvents>();
    LoopWaiter waiter;
    long long pumps = 0;
    SDL_Rect windowed{0, 0, 0, 0};  // where the window was before full screen

    // Full screen is a borderless window over the whole display: that needs no window manager
    // (a full-screen request that none honours leaves SDL reporting a size the window does not have).
    void applyFullScreen() {
        if (!window) return;
        int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (fullScreen) {
            SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
            SDL_GetWindowSize(window, &windowed.w, &windowed.h);
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        } else if (windowed.w > 0) {
            SDL_SetWindowBordered(window, SDL_TRUE);
            SDL_SetWindowSize(window, windowed.w, windowed.h);
            SDL_SetWindowPosition(window, windowed.x, windowed.y);
        }
    }

    // Reads the window's events once and hands them to the platform.
    void pump(core::Platform& platform) {
        ++pumps;
        SDL_PumpEvents();
        int w = 0, h = 0;
        if (window) SDL_GetWindowSize(window, &w, &h);
        SDL_Event batch[32];
        int n;
        do {
            n = SDL_PeepEvents(batch, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            for (int i = 0; i < n; ++i) {
                switch (events->translate(batch[i], platform, w, h)) {
                    case SdlEvents::Action::Quit:
                        platform.requestExit();
                        break;
                    case SdlEvents::Action::Exposed:
                        if (presenter) presenter->exposed();
                        break;
                    case SdlEvents::Action::None:
                        break;
                }
            }
        } while (n == 32);
    }
};

std::unique_ptr<core::Backend> SdlBackend::make() { return std::make_unique<SdlBackend>(); }

SdlBackend::SdlBackend() : _s(std::make_unique<State>()) {
    // Found out before the audio device opens: a machine with no display mostly has no sound
    // session either, and the sound system's complaints would bury the line that says why.
    _s->videoUp = SdlDisplayProbe::start(_s->noVideo);
    if (!_s->videoUp) return;  // open() refuses, so no sound is wanted
    // Before the window, so the platform's mixer is made for the device's rate.
    _s->audio = std::make_unique<SdlAudio>();
}

SdlBackend::~SdlBackend() {
    _s->audio.reset();
    _s->events.reset();  // closes the joysticks while their subsystem is up
    _s->presenter.reset();
    if (_s->window) SDL_DestroyWindow(_s->window);
    if (_s->videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

double SdlBackend::clockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _s->start).count();
}

void SdlBackend::open(core::Platform& platform, int width, int height, int flags, const std::string& title) {
    if (!_s->videoUp) throw rt::Error(_s->noVideo);
    _s->width = width;
    _s->height = height;
    Uint32 wf = SDL_WINDOW_SHOWN;
    if (flags & Lib::RESIZABLE) wf |= SDL_WINDOW_RESIZABLE;
    if (flags & Lib::BORDERLESS) wf |= SDL_WINDOW_BORDERLESS;
    if (flags & Lib::FULLSCREEN) _s->fullScreen = true;
    // Settled before the window exists: the renderer path remakes a window for GL.
    WindowPresenter::Path path = WindowPresenter::choosePath();
    _s->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, wf);
    if (!_s->window) throw rt::Error(std::string("Cannot open a window: ") + SDL_GetError());
    _s->presenter = std::make_unique<WindowPresenter>(_s->window, path, (flags & Lib::VSYNC) != 0);
    if (_s->fullScreen) _s->applyFullScreen();
    SDL_ShowCursor(_s->cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    LoopWaiter* waiter = &_s->waiter;
    platform.mixer().setFinishedHook([waiter] { waiter->wake(); });
    std::random_device rd;
    platform.seedRandom((std::uint64_t(rd()) << 32) ^ rd());
    _s->pumps = 0;
    if (_s->audio) _s->audio->start(platform.mixer());
}

void SdlBackend::run(core::Platform& platform) {
    using Clock = std::chrono::steady_clock;
    double lastPump = -std::numeric_limits<double>::infinity();
    while (!platform.exitRequested()) {
        double now = clockMs();
        if (platform.nextFrame() <= now || now - lastPump >= kMaxPumpGapMs) {
            _s->pump(platform);
            lastPump = now;
            if (platform.exitRequested()) break;
        }
        platform.runDue(now);
        if (platform.exitRequested()) break;
        now = clockMs();
        const double due = std::min(platform.nextDue(now), lastPump + kMaxPumpGapMs);
        if (due > now) {
            const double wait = std::min(due - now, 1000.0);
            _s->waiter.sleepUntil(_s->start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double, std::milli>(now + wait)));
        }
    }
    // The window goes now; the program ends when the caller returns.
    if (_s->audio) _s->audio->stop();
    platform.mixer().setFinishedHook(nullptr);
    _s->presenter.reset();
    if (_s->window) SDL_DestroyWindow(_s->window);
    _s->window = nullptr;
}

void SdlBackend::windowSize(int& width, int& height) const {
    if (_s->window) {
        SDL_GetWindowSize(_s->window, &width, &height);
    } else {
        width = _s->width;
        height = _s->height;
    }
}

void SdlBackend::setFullScreen(core::Platform&, bool on) {
    if (on == _s->fullScreen) return;
    _s->fullScreen = on;
    _s->applyFullScreen();
}

void SdlBackend::setCursorVisible(bool visible) {
    _s->cursorVisible = visible;
    if (_s->videoUp) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlBackend::supportsTouch() const {
    if (!_s->videoUp) return false;
    for (int i = 0, n = SDL_GetNumTouchDevices(); i < n; ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    return false;
}

bool SdlBackend::audioDevice() const { return _s->audio && _s->audio->open(); }

int SdlBackend::audioRate() const { return _s->audio ? _s->audio->rate() : 44100; }

void SdlBackend::present(display::Stage& stage) {
    if (!_s->presenter) return;
    double scale = 1, ox = 0, oy = 0;
    if (auto* p = core::Platform::instance()) p->viewport(scale, ox, oy);
    _s->presenter->present(stage, scale, ox, oy);
}

const char* SdlBackend::presentPath() const {
    return _s->presenter ? WindowPresenter::name(_s->presenter->path()) : "";
}

long long SdlBackend::pumps() const { return _s->pumps; }

}  // namespace nme::backend
