#include "nme/backend/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "nme/Lib.h"
#include "nme/backend/Platform.h"
#include "nme/backend/SdlKeyMap.h"
#include "nme/backend/WindowPresenter.h"

namespace nme::backend {

struct SdlBackend::State {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool videoUp = false;
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowPresenter> presenter;
    int width = 640, height = 480;  // before the window exists
    bool fullScreen = false;
    bool cursorVisible = true;
    SDL_AudioDeviceID audio = 0;
    int audioRate = 44100;
    std::atomic<Mixer*> mixer{nullptr};
    Uint32 wakeEvent = 0;
    std::map<SDL_JoystickID, SDL_Joystick*> joysticks;
    std::map<SDL_JoystickID, std::vector<double>> axes;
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

    static void audioCallback(void* user, Uint8* stream, int len) {
        auto* s = static_cast<State*>(user);
        Mixer* m = s->mixer.load();
        if (m) m->mix(reinterpret_cast<std::int16_t*>(stream), len / 4);
        else std::memset(stream, 0, std::size_t(len));
    }
};

SdlBackend::SdlBackend() : _s(std::make_unique<State>()) {
    // The audio device is opened first, so the platform's mixer is made for its rate.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &State::audioCallback;
        want.userdata = _s.get();
        _s->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (_s->audio) _s->audioRate = have.freq;
        else std::fprintf(stderr, "No audio device (%s): sound plays silently\n", SDL_GetError());
    } else {
        std::fprintf(stderr, "No audio (%s): sound plays silently\n", SDL_GetError());
    }
}

SdlBackend::~SdlBackend() {
    if (_s->audio) {
        SDL_CloseAudioDevice(_s->audio);
        _s->audio = 0;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (auto& [id, j] : _s->joysticks) SDL_JoystickClose(j);
    _s->presenter.reset();
    if (_s->window) SDL_DestroyWindow(_s->window);
    if (_s->videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

double SdlBackend::clockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _s->start).count();
}

void SdlBackend::open(Platform& platform, int width, int height, int flags, const std::string& title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0)
        throw rt::Error(std::string("Cannot open a window: ") + SDL_GetError());
    _s->videoUp = true;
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
    _s->wakeEvent = SDL_RegisterEvents(1);
    Uint32 wake = _s->wakeEvent;
    platform.mixer().setFinishedHook([wake] {
        if (wake == Uint32(-1)) return;
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);
    });
    std::random_device rd;
    platform.seedRandom((std::uint64_t(rd()) << 32) ^ rd());
    if (_s->audio) {
        _s->mixer.store(&platform.mixer());
        SDL_PauseAudioDevice(_s->audio, 0);
    }
}

namespace {
void postKey(Platform& p, const SDL_KeyboardEvent& k, bool down) {
    int code = flashKeyCode(k.keysym.sym);
    if (!code) return;
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.code = code;
    e.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    e.ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    e.alt = (k.keysym.mod & KMOD_ALT) != 0;
    e.charCode = charCodeFor(k.keysym.sym, e.shift);
    p.post(e);
}
}  // namespace

void SdlBackend::run(Platform& platform) {
    using K = InputEvent::Kind;
    while (!platform.exitRequested()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            InputEvent e;
            switch (ev.type) {
                case SDL_QUIT:
                    platform.requestExit();
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        e.kind = K::WindowResize;
                        e.width = ev.window.data1;
                        e.height = ev.window.data2;
                        platform.post(e);
                    } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
                        if (_s->presenter) _s->presenter->exposed();
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        e.kind = K::FocusIn;
                        platform.post(e);
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        e.kind = K::FocusOut;
                        platform.post(e);
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    postKey(platform, ev.key, ev.type == SDL_KEYDOWN);
                    break;
                case SDL_MOUSEMOTION:
                    e.kind = K::MouseMove;
                    e.x = ev.motion.x;
                    e.y = ev.motion.y;
                    platform.post(e);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button != SDL_BUTTON_LEFT) break;
                    e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
                    e.x = ev.button.x;
                    e.y = ev.button.y;
                    platform.post(e);
                    break;
                case SDL_MOUSEWHEEL: {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    e.kind = K::MouseWheel;
                    e.x = mx;
                    e.y = my;
                    e.delta = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                    platform.post(e);
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    int w = 0, h = 0;
                    windowSize(w, h);
                    e.kind = ev.type == SDL_FINGERDOWN ? K::TouchBegin : ev.type == SDL_FINGERMOTION ? K::TouchMove : K::TouchEnd;
                    e.id = int(ev.tfinger.fingerId);
                    e.x = ev.tfinger.x * w;
                    e.y = ev.tfinger.y * h;
                    platform.post(e);
                    break;
                }
                case SDL_JOYDEVICEADDED:
                    if (SDL_Joystick* j = SDL_JoystickOpen(ev.jdevice.which)) {
                        SDL_JoystickID id = SDL_JoystickInstanceID(j);
                        _s->joysticks[id] = j;
                        _s->axes[id].assign(std::size_t(std::max(0, SDL_JoystickNumAxes(j))), 0.0);
                    }
                    break;
                case SDL_JOYDEVICEREMOVED:
                    if (auto it = _s->joysticks.find(ev.jdevice.which); it != _s->joysticks.end()) {
                        SDL_JoystickClose(it->second);
                        _s->joysticks.erase(it);
                        _s->axes.erase(ev.jdevice.which);
                    }
                    break;
                case SDL_JOYAXISMOTION: {
                    auto& axes = _s->axes[ev.jaxis.which];
                    if (ev.jaxis.axis >= axes.size()) axes.resize(ev.jaxis.axis + 1, 0.0);
                    axes[ev.jaxis.axis] = std::max(-1.0, ev.jaxis.value / 32767.0);
                    e.kind = K::JoyAxisMove;
                    e.device = ev.jaxis.which;
                    e.axis = axes;
                    platform.post(e);
                    break;
                }
                case SDL_JOYBALLMOTION:
                    e.kind = K::JoyBallMove;
                    e.device = ev.jball.which;
                    e.id = ev.jball.ball;
                    e.x = ev.jball.xrel;
                    e.y = ev.jball.yrel;
                    platform.post(e);
                    break;
                case SDL_JOYHATMOTION:
                    e.kind = K::JoyHatMove;
                    e.device = ev.jhat.which;
                    e.id = ev.jhat.hat;
                    e.x = (ev.jhat.value & SDL_HAT_RIGHT) ? 1 : (ev.jhat.value & SDL_HAT_LEFT) ? -1 : 0;
                    e.y = (ev.jhat.value & SDL_HAT_DOWN) ? 1 : (ev.jhat.value & SDL_HAT_UP) ? -1 : 0;
                    platform.post(e);
                    break;
                case SDL_JOYBUTTONDOWN:
                case SDL_JOYBUTTONUP:
                    e.kind = ev.type == SDL_JOYBUTTONDOWN ? K::JoyButtonDown : K::JoyButtonUp;
                    e.device = ev.jbutton.which;
                    e.id = ev.jbutton.button;
                    platform.post(e);
                    break;
                default:
                    break;  // the wake-up after a sound ended, and everything not used
            }
        }
        if (platform.exitRequested()) break;
        platform.runDue(clockMs());
        if (platform.exitRequested()) break;
        double now = clockMs();
        double wait = platform.nextDue(now) - now;
        if (wait > 0) SDL_WaitEventTimeout(nullptr, int(std::ceil(std::min(wait, 1000.0))));
    }
    // The window goes now; the program ends when the caller returns.
    if (_s->audio) SDL_PauseAudioDevice(_s->audio, 1);
    _s->mixer.store(nullptr);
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

void SdlBackend::setFullScreen(Platform&, bool on) {
    if (on == _s->fullScreen) return;
    _s->fullScreen = on;
    _s->applyFullScreen();
}

void SdlBackend::setCursorVisible(bool visible) {
    _s->cursorVisible = visible;
    if (_s->videoUp) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlBackend::supportsTouch() const { return _s->videoUp && SDL_GetNumTouchDevices() > 0; }

bool SdlBackend::audioDevice() const { return _s->audio != 0; }

int SdlBackend::audioRate() const { return _s->audioRate; }

void SdlBackend::present(display::Stage& stage) {
    if (!_s->presenter) return;
    double scale = 1, ox = 0, oy = 0;
    if (auto* p = Platform::instance()) p->viewport(scale, ox, oy);
    _s->presenter->present(stage, scale, ox, oy);
}

const char* SdlBackend::presentPath() const {
    return _s->presenter ? WindowPresenter::name(_s->presenter->path()) : "";
}

}  // namespace nme::backend
