#include "nme/backend/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "nme/Lib.h"
#include "nme/backend/SdlKeyMap.h"
#include "nme/backend/WindowPresenter.h"
#include "nme/core/Platform.h"

namespace nme::backend {

struct SdlBackend::State {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool videoUp = false;
    bool displayMissing = false;  // no driver asked for, and SDL's own choice shows nothing
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowPresenter> presenter;
    int width = 640, height = 480;  // before the window exists
    bool fullScreen = false;
    bool cursorVisible = true;
    SDL_AudioDeviceID audio = 0;
    int audioRate = 44100;
    std::atomic<Mixer*> mixer{nullptr};
    Uint32 wakeEvent = 0;
    // An open joystick: its device number for the platform's events and the last value of every axis.
    struct Pad {
        SDL_Joystick* handle = nullptr;
        int device = 0;
        std::vector<double> axes;
    };
    // By SDL's instance id, which is new at every connection; the device number is the lowest one
    // free when the joystick arrives, so a pad plugged in again is the same joystick to the
    // application, and reconnections do not pile up new joysticks.
    std::map<SDL_JoystickID, Pad> pads;
    // The device number of an open joystick; false for one we did not open.
    bool padDevice(SDL_JoystickID id, int& device) const {
        auto it = pads.find(id);
        if (it == pads.end()) return false;
        device = it->second.device;
        return true;
    }
    // Touch point ids of the fingers down, by touch device and finger. SDL's finger ids are 64-bit
    // and only unique per device; ours are small, unique over all devices and reused once free.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;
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

namespace {

// SDL's drivers that draw nowhere a person can see.
bool invisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The drivers SDL would try in its order, less those that show nothing, and less Wayland where it
// has nothing to connect to (its client library would say so on standard error).
std::string visibleDrivers() {
    const bool wayland = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
    std::string list;
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n; ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || invisibleDriver(driver) || (!wayland && std::strcmp(driver, "wayland") == 0)) continue;
        if (!list.empty()) list += ',';
        list += driver;
    }
    return list;
}

std::string noDisplay() {
    return std::string("No display found: start it from a desktop session, or under a virtual display with: "
                       "xvfb-run -a ") +
           program_invocation_name;
}

}  // namespace

SdlBackend::SdlBackend() : _s(std::make_unique<State>()) {
    // Without a display SDL settles on a driver that shows nothing, and the program would run on
    // unseen; a driver asked for (SDL_VIDEODRIVER, or the hint set by the program) is honoured.
    // Found out before the audio device opens: a machine with no display mostly has no sound
    // session either, and the sound system's complaints would bury the line that says why.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked || !*asked) {
        const std::string visible = visibleDrivers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, visible.c_str());
        const bool up = !visible.empty() && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!up) {
            _s->displayMissing = true;
            return;  // open() refuses, so no sound is wanted
        }
        _s->videoUp = true;
    }
    // The audio device is opened before the window, so the platform's mixer is made for its rate.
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
    for (auto& [id, pad] : _s->pads) SDL_JoystickClose(pad.handle);
    _s->presenter.reset();
    if (_s->window) SDL_DestroyWindow(_s->window);
    if (_s->videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

double SdlBackend::clockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _s->start).count();
}

void SdlBackend::open(core::Platform& platform, int width, int height, int flags, const std::string& title) {
    if (_s->displayMissing) throw rt::Error(noDisplay());
    if (!_s->videoUp) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0)
            throw rt::Error(std::string("Cannot open a window: ") + SDL_GetError());
        _s->videoUp = true;
    }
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

// The lowest number that no value of `m` (through `number`) holds.
template <class Map, class Number>
int lowestFree(const Map& m, Number number) {
    for (int n = 0;; ++n)
        if (std::none_of(m.begin(), m.end(), [&](const auto& kv) { return number(kv.second) == n; })) return n;
}

// An axis of SDL's -32768 to 32767 as -1 to 1.
double axisValue(Sint16 v) { return std::max(-1.0, v / 32767.0); }

// Touchpads report positions on the pad, not in the window: they give no touch points.
bool onWindow(SDL_TouchID device) {
    SDL_TouchDeviceType type = SDL_GetTouchDeviceType(device);
    return type != SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE && type != SDL_TOUCH_DEVICE_INDIRECT_RELATIVE;
}

void postKey(core::Platform& p, const SDL_KeyboardEvent& k, bool down) {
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

void SdlBackend::run(core::Platform& platform) {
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
                    if (!onWindow(ev.tfinger.touchId)) break;
                    // A finger already down when the window opened gets its id at its first motion.
                    auto key = std::make_pair(ev.tfinger.touchId, ev.tfinger.fingerId);
                    auto it = _s->fingers.find(key);
                    if (it == _s->fingers.end())
                        it = _s->fingers.emplace(key, lowestFree(_s->fingers, [](int id) { return id; })).first;
                    int w = 0, h = 0;
                    windowSize(w, h);
                    e.kind = ev.type == SDL_FINGERDOWN ? K::TouchBegin : ev.type == SDL_FINGERMOTION ? K::TouchMove : K::TouchEnd;
                    e.id = it->second;
                    e.x = double(ev.tfinger.x) * w;
                    e.y = double(ev.tfinger.y) * h;
                    if (ev.type == SDL_FINGERUP) _s->fingers.erase(it);
                    platform.post(e);
                    break;
                }
                case SDL_JOYDEVICEADDED:
                    if (SDL_Joystick* j = SDL_JoystickOpen(ev.jdevice.which)) {
                        SDL_JoystickID id = SDL_JoystickInstanceID(j);
                        if (_s->pads.count(id)) {
                            SDL_JoystickClose(j);  // already open: SDL counted a second hold
                            break;
                        }
                        State::Pad pad;
                        pad.handle = j;
                        pad.device = lowestFree(_s->pads, [](const State::Pad& p) { return p.device; });
                        // From the axes' actual positions: an axis that rests away from 0 (a
                        // trigger) is reported as it is by the first event of another axis.
                        pad.axes.resize(std::size_t(std::max(0, SDL_JoystickNumAxes(j))));
                        for (std::size_t a = 0; a < pad.axes.size(); ++a)
                            pad.axes[a] = axisValue(SDL_JoystickGetAxis(j, int(a)));
                        _s->pads.emplace(id, std::move(pad));
                    }
                    break;
                case SDL_JOYDEVICEREMOVED:
                    // SDL has already sent the releases and the centred axes and hats.
                    if (auto it = _s->pads.find(ev.jdevice.which); it != _s->pads.end()) {
                        SDL_JoystickClose(it->second.handle);
                        _s->pads.erase(it);
                    }
                    break;
                case SDL_JOYAXISMOTION: {
                    auto it = _s->pads.find(ev.jaxis.which);
                    if (it == _s->pads.end()) break;
                    auto& axes = it->second.axes;
                    if (ev.jaxis.axis >= axes.size()) axes.resize(ev.jaxis.axis + 1, 0.0);
                    axes[ev.jaxis.axis] = axisValue(ev.jaxis.value);
                    e.kind = K::JoyAxisMove;
                    e.device = it->second.device;
                    e.axis = axes;
                    platform.post(e);
                    break;
                }
                case SDL_JOYBALLMOTION:
                    if (!_s->padDevice(ev.jball.which, e.device)) break;
                    e.kind = K::JoyBallMove;
                    e.id = ev.jball.ball;
                    e.x = ev.jball.xrel;
                    e.y = ev.jball.yrel;
                    platform.post(e);
                    break;
                case SDL_JOYHATMOTION:
                    if (!_s->padDevice(ev.jhat.which, e.device)) break;
                    e.kind = K::JoyHatMove;
                    e.id = ev.jhat.hat;
                    e.x = (ev.jhat.value & SDL_HAT_RIGHT) ? 1 : (ev.jhat.value & SDL_HAT_LEFT) ? -1 : 0;
                    e.y = (ev.jhat.value & SDL_HAT_DOWN) ? 1 : (ev.jhat.value & SDL_HAT_UP) ? -1 : 0;
                    platform.post(e);
                    break;
                case SDL_JOYBUTTONDOWN:
                case SDL_JOYBUTTONUP:
                    if (!_s->padDevice(ev.jbutton.which, e.device)) break;
                    e.kind = ev.type == SDL_JOYBUTTONDOWN ? K::JoyButtonDown : K::JoyButtonUp;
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

bool SdlBackend::audioDevice() const { return _s->audio != 0; }

int SdlBackend::audioRate() const { return _s->audioRate; }

void SdlBackend::present(display::Stage& stage) {
    if (!_s->presenter) return;
    double scale = 1, ox = 0, oy = 0;
    if (auto* p = core::Platform::instance()) p->viewport(scale, ox, oy);
    _s->presenter->present(stage, scale, ox, oy);
}

const char* SdlBackend::presentPath() const {
    return _s->presenter ? WindowPresenter::name(_s->presenter->path()) : "";
}

}  // namespace nme::backend
