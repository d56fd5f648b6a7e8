/*
 * Turns SDL events into the platform's InputEvents, posting each through Platform::post, and
 * returns quit and expose to the caller to handle. Two tables last across calls: open joysticks by
 * SDL instance id, each with the lowest free device number and its last axis values, and fingers
 * by touch device and finger id, each with the lowest free touch id. Pads open on SDL's
 * device-added event and close on removal or in the destructor.
 */
#include "nme/backend/SdlEvents.h"

#include <SDL.h>

#include <algorithm>

#include "nme/backend/SdlKeyMap.h"
#include "nme/core/Platform.h"

namespace nme::backend {

using core::InputEvent;
using K = InputEvent::Kind;

namespace {

// The lowest number that no value of `m` (through `number`) holds.
template <class Map, class Number>
int lowestFree(const Map& m, Number number) {
    // Counts up from 0 and returns the first number not held; with 0 and 2 in use it returns 1.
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
    // Keys that flashKeyCode maps to 0 give no event.
    int code = flashKeyCode(k.keysym.sym);
    if (!code) return;
    InputEvent e;
    e.kind = down ? K::KeyDown : K::KeyUp;
    e.code = code;
    e.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    e.ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    e.alt = (k.keysym.mod & KMOD_ALT) != 0;
    e.charCode = charCodeFor(k.keysym.sym, e.shift);
    p.post(e);
}

}  // namespace

SdlEvents::~SdlEvents() {
    for (auto& [id, pad] : _pads) SDL_JoystickClose(pad.handle);
}

bool SdlEvents::padDevice(SDL_JoystickID id, int& device) const {
    auto it = _pads.find(id);
    if (it == _pads.end()) return false;
    device = it->second.device;
    return true;
}

void SdlEvents::addPad(int index) {
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(j);
    if (_pads.count(id)) {
        SDL_JoystickClose(j);  // already open: SDL counted a second hold
        return;
    }
    Pad pad;
    pad.handle = j;
    // A new pad takes the lowest free device number, so a removed pad's number goes to the next
    // pad plugged in.
    pad.device = lowestFree(_pads, [](const Pad& p) { return p.device; });
    // From the axes' actual positions: an axis that rests away from 0 (a trigger) is reported as
    // it is by the first event of another axis.
    pad.axes.resize(std::size_t(std::max(0, SDL_JoystickNumAxes(j))));
    for (std::size_t a = 0; a < pad.axes.size(); ++a) pad.axes[a] = axisValue(SDL_JoystickGetAxis(j, int(a)));
    _pads.emplace(id, std::move(pad));
}

SdlEvents::Action SdlEvents::translate(const SDL_Event& ev, core::Platform& platform, int windowWidth,
                                       int windowHeight) {
    InputEvent e;
    switch (ev.type) {
        case SDL_QUIT:
            return Action::Quit;
        case SDL_WINDOWEVENT:
            // Of window events only size changes, exposure and focus changes are acted on; the
            // rest are ignored.
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                e.kind = K::WindowResize;
                e.width = ev.window.data1;
                e.height = ev.window.data2;
                platform.post(e);
            } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
                return Action::Exposed;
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
            // Only the left button gives MouseDown and MouseUp; other buttons give no event.
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
            e.x = ev.button.x;
            e.y = ev.button.y;
            platform.post(e);
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            // The position posted is the pointer's current position, read from SDL's mouse state.
            SDL_GetMouseState(&mx, &my);
            e.kind = K::MouseWheel;
            e.x = mx;
            e.y = my;
            // Under SDL_MOUSEWHEEL_FLIPPED the reported values are inverted, so they are negated
            // back; only the vertical part becomes the delta.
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
            auto it = _fingers.find(key);
            // An unknown finger takes the lowest id no finger down holds: two fingers down
            // together get 0 and 1, and a third after the first lifts gets 0 again.
            if (it == _fingers.end()) it = _fingers.emplace(key, lowestFree(_fingers, [](int id) { return id; })).first;
            e.kind = ev.type == SDL_FINGERDOWN ? K::TouchBegin : ev.type == SDL_FINGERMOTION ? K::TouchMove : K::TouchEnd;
            e.id = it->second;
            // SDL gives finger positions from 0 to 1 across the window, so 0.5 in an 800-wide
            // window gives x = 400.
            e.x = double(ev.tfinger.x) * windowWidth;
            e.y = double(ev.tfinger.y) * windowHeight;
            // The entry goes on lift, after its id is copied into the event, which frees that id.
            if (ev.type == SDL_FINGERUP) _fingers.erase(it);
            platform.post(e);
            break;
        }
        case SDL_JOYDEVICEADDED:
            addPad(ev.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            // SDL has already sent the releases and the centred axes and hats.
            if (auto it = _pads.find(ev.jdevice.which); it != _pads.end()) {
                SDL_JoystickClose(it->second.handle);
                _pads.erase(it);
            }
            break;
        case SDL_JOYAXISMOTION: {
            auto it = _pads.find(ev.jaxis.which);
            if (it == _pads.end()) break;
            auto& axes = it->second.axes;
            // An axis beyond those counted at open grows the list, with 0 for the new ones.
            if (ev.jaxis.axis >= axes.size()) axes.resize(ev.jaxis.axis + 1, 0.0);
            axes[ev.jaxis.axis] = axisValue(ev.jaxis.value);
            _axisEvent.kind = K::JoyAxisMove;
            _axisEvent.device = it->second.device;
            // Every axis of the pad is sent, not only the one that moved, under the pad's device
            // number.
            _axisEvent.axis.assign(axes.begin(), axes.end());
            platform.post(_axisEvent);
            break;
        }
        case SDL_JOYBALLMOTION:
            // Ball, hat and button events from a pad not in the table give no event; otherwise
            // padDevice fills in the device number.
            if (!padDevice(ev.jball.which, e.device)) break;
            e.kind = K::JoyBallMove;
            e.id = ev.jball.ball;
            e.x = ev.jball.xrel;
            e.y = ev.jball.yrel;
            platform.post(e);
            break;
        case SDL_JOYHATMOTION:
            if (!padDevice(ev.jhat.which, e.device)) break;
            e.kind = K::JoyHatMove;
            e.id = ev.jhat.hat;
            // A hat becomes -1, 0 or 1 on each axis, with right and down positive; a hat at
            // up-left gives x = -1, y = -1.
            e.x = (ev.jhat.value & SDL_HAT_RIGHT) ? 1 : (ev.jhat.value & SDL_HAT_LEFT) ? -1 : 0;
            e.y = (ev.jhat.value & SDL_HAT_DOWN) ? 1 : (ev.jhat.value & SDL_HAT_UP) ? -1 : 0;
            platform.post(e);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!padDevice(ev.jbutton.which, e.device)) break;
            e.kind = ev.type == SDL_JOYBUTTONDOWN ? K::JoyButtonDown : K::JoyButtonUp;
            e.id = ev.jbutton.button;
            platform.post(e);
            break;
        default:
            break;
    }
    // Every event other than quit and expose returns None, whether or not it posted anything.
    return Action::None;
}

}  // namespace nme::backend
