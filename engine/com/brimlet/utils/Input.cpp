/*
 * Records keyboard, mouse, touch and joystick events into static tables and answers polling
 * queries from game code. enable registers stage listeners once. Between steps, those listeners
 * mark keys held in a fixed table, append codes to this step's press and release lists, set mouse
 * flags, and keep touch and joystick objects by id. check, pressed and released read those tables,
 * either for a key code or for a name bound with define. update must run after the step's polling:
 * it empties the press and release lists and the mouse press and release flags, then updates every
 * joystick and touch.
 */
#include "com/brimlet/utils/Input.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "nme/display/Stage.h"
#include "nme/events/JoystickEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TouchEvent.h"
#include "nme/ui/Multitouch.h"
#include "rt/Numbers.h"

namespace com::brimlet::utils {

using nme::events::JoystickEvent;
using nme::events::KeyboardEvent;
using nme::events::MouseEvent;
using nme::events::TouchEvent;

// The state starts from its member defaults: no key held, empty lists, no controls, touches or
// joysticks.
BRIM_STATE_START(Input, 100) { return {}; }

BRIM_REFLECT(Input, "com.brimlet.utils.Input") {
    r.staticField("keyString", &Input::keyString)
        .staticField("lastKey", &Input::lastKey)
        .staticField("mouseDown", &Input::mouseDown)
        .staticField("mouseUp", &Input::mouseUp)
        .staticField("mousePressed", &Input::mousePressed)
        .staticField("mouseReleased", &Input::mouseReleased)
        .staticField("mouseWheel", &Input::mouseWheel)
        .staticField("multiTouchSupported", &Input::multiTouchSupported)
        .staticField("kKeyStringMax", &Input::kKeyStringMax)
        .staticField("_enabled", &Input::_enabled)
        // The event state, each list kept in step with its count: read live by name, never replaced.
        .staticField("_key", &Input::_key, rt::readOnly)
        .staticField("_keyNum", &Input::_keyNum, rt::readOnly)
        .staticField("_press", &Input::_press, rt::readOnly)
        .staticField("_pressNum", &Input::_pressNum, rt::readOnly)
        .staticField("_release", &Input::_release, rt::readOnly)
        .staticField("_releaseNum", &Input::_releaseNum, rt::readOnly)
        .staticField("_mouseWheelDelta", &Input::_mouseWheelDelta)
        .staticField("_control", &Input::_control)
        .staticField("_touches", &Input::_touches, rt::readOnly)
        .staticField("_touchNum", &Input::_touchNum)
        .staticField("_joysticks", &Input::_joysticks, rt::readOnly)
        .staticProperty("mouseX", &Input::get_mouseX)
        .staticProperty("mouseY", &Input::get_mouseY)
        .staticProperty("mouseFlashX", &Input::get_mouseFlashX)
        .staticProperty("mouseFlashY", &Input::get_mouseFlashY)
        .staticProperty("mouseWheelDelta", &Input::get_mouseWheelDelta)
        .staticProperty("joysticks", &Input::get_joysticks)
        .staticMethod("enable", &Input::enable)
        .staticMethod("update", &Input::update)
        .staticMethod("define", &Input::define)
        .staticMethod("check", &Input::check)
        .staticMethod("pressed", &Input::pressed)
        .staticMethod("released", &Input::released)
        .staticMethod("onKeyDown", &Input::onKeyDown)
        .staticMethod("onKeyUp", &Input::onKeyUp)
        .staticMethod("onMouseDown", &Input::onMouseDown)
        .staticMethod("onMouseUp", &Input::onMouseUp)
        .staticMethod("onMouseWheel", &Input::onMouseWheel)
        .staticMethod("joystick", &Input::joystick)
        .staticMethod("touchPoints", &Input::touchPoints)
        .staticMethod("onTouchBegin", &Input::onTouchBegin)
        .staticMethod("onTouchMove", &Input::onTouchMove)
        .staticMethod("onTouchEnd", &Input::onTouchEnd)
        .staticMethod("onJoyAxisMove", &Input::onJoyAxisMove)
        .staticMethod("onJoyBallMove", &Input::onJoyBallMove)
        .staticMethod("onJoyButtonDown", &Input::onJoyButtonDown)
        .staticMethod("onJoyButtonUp", &Input::onJoyButtonUp)
        .staticMethod("onJoyHatMove", &Input::onJoyHatMove);
}

int Input::get_mouseX() { return Brim::screen ? Brim::screen->get_mouseX() : 0; }
int Input::get_mouseY() { return Brim::screen ? Brim::screen->get_mouseY() : 0; }
int Input::get_mouseFlashX() { return Brim::stage ? rt::toInt(Brim::stage->get_mouseX()) : 0; }
int Input::get_mouseFlashY() { return Brim::stage ? rt::toInt(Brim::stage->get_mouseY()) : 0; }

int Input::get_mouseWheelDelta() {
    // update does not reset this flag, so an unread wheel delta stays available across steps until
    // it is read or a later wheel event replaces it.
    if (!mouseWheel) return 0;
    mouseWheel = false;
    return _mouseWheelDelta;
}

namespace {

// Stage listeners for static handlers: each gets the event as its one argument.
template <class E>
rt::Function listener(void (*handler)(const rt::Ref<E>&)) {
    // A call with no arguments is ignored. The listener always returns an empty value.
    return rt::Function::of([handler](const rt::Args& a) -> rt::Dynamic {
        if (!a.empty()) handler(a[0].as<E>());
        return {};
    });
}

}  // namespace

void Input::enable() {
    // Without a stage this returns before setting _enabled, so a call made too early can simply be
    // repeated later.
    if (_enabled || !Brim::stage) return;
    // One value per handler, so registering on the same stage again adds nothing.
    static const rt::Function onKeyDownFn = listener(&Input::onKeyDown), onKeyUpFn = listener(&Input::onKeyUp),
                              onMouseDownFn = listener(&Input::onMouseDown),
                              onMouseUpFn = listener(&Input::onMouseUp),
                              onMouseWheelFn = listener(&Input::onMouseWheel);
    auto& stage = *Brim::stage;
    stage.addEventListener(KeyboardEvent::KEY_DOWN, onKeyDownFn, false, 2);
    stage.addEventListener(KeyboardEvent::KEY_UP, onKeyUpFn, false, 2);
    stage.addEventListener(MouseEvent::MOUSE_DOWN, onMouseDownFn, false, 2);
    stage.addEventListener(MouseEvent::MOUSE_UP, onMouseUpFn, false, 2);
    stage.addEventListener(MouseEvent::MOUSE_WHEEL, onMouseWheelFn, false, 2);

    // Touch listeners are added only when the platform reports touch support, and the input mode
    // is set to touch points before they are attached.
    multiTouchSupported = nme::ui::Multitouch::supportsTouchEvents();
    if (multiTouchSupported) {
        static const rt::Function onTouchBeginFn = listener(&Input::onTouchBegin),
                                  onTouchMoveFn = listener(&Input::onTouchMove),
                                  onTouchEndFn = listener(&Input::onTouchEnd);
        nme::ui::Multitouch::set_inputMode(nme::ui::MultitouchInputMode::TOUCH_POINT);
        stage.addEventListener(TouchEvent::TOUCH_BEGIN, onTouchBeginFn);
        stage.addEventListener(TouchEvent::TOUCH_MOVE, onTouchMoveFn);
        stage.addEventListener(TouchEvent::TOUCH_END, onTouchEndFn);
    }

    static const rt::Function onJoyAxisMoveFn = listener(&Input::onJoyAxisMove),
                              onJoyBallMoveFn = listener(&Input::onJoyBallMove),
                              onJoyButtonDownFn = listener(&Input::onJoyButtonDown),
                              onJoyButtonUpFn = listener(&Input::onJoyButtonUp),
                              onJoyHatMoveFn = listener(&Input::onJoyHatMove);
    stage.addEventListener(JoystickEvent::AXIS_MOVE, onJoyAxisMoveFn);
    stage.addEventListener(JoystickEvent::BALL_MOVE, onJoyBallMoveFn);
    stage.addEventListener(JoystickEvent::BUTTON_DOWN, onJoyButtonDownFn);
    stage.addEventListener(JoystickEvent::BUTTON_UP, onJoyButtonUpFn);
    stage.addEventListener(JoystickEvent::HAT_MOVE, onJoyHatMoveFn);
    // Set only after every listener is attached, so an early return above leaves enable retryable.
    _enabled = true;
}

// Writing -1 into each used slot matters because indexOf scans the whole vector, not just the
// first num entries. Every slot at or beyond num must hold -1 so a code from an earlier step never
// matches. Example: [65, 66] with num 2 becomes [-1, -1] with num 0.
void Input::clear(std::vector<int>& list, int& num) {
    // Only the slots written since the last clear; the array keeps its size for reuse.
    while (num > 0) list[--num] = -1;
    num = 0;
}

void Input::update() {
    clear(_press, _pressNum);
    clear(_release, _releaseNum);
    mousePressed = false;
    mouseReleased = false;
    for (auto& [id, joystick] : _joysticks) joystick->update();
    for (auto& [id, touch] : _touches) touch->update();
}

// A second define under the same name replaces the earlier array.
void Input::define(const std::string& name, const rt::Ref<rt::Array>& keys) { _control[name] = keys; }

bool Input::heldCode(int code) {
    // A negative code asks whether any key in the table is held, using the count kept by keyDown
    // and keyUp. Codes at or above kKeyCodes are never held.
    if (code < 0) return _keyNum > 0;
    return code < kKeyCodes && _key[code];
}

int Input::indexOf(const std::vector<int>& a, int v) {
    // Searches all slots, including those past the current count; clear keeps those at -1.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] == v) return int(i);
    return -1;
}

bool Input::inList(const std::vector<int>& list, int num, int code) {
    // A negative code means any press (or release) this step, answered from the count alone.
    if (code < 0) return num != 0;
    return indexOf(list, code) >= 0;
}

namespace {

// Examines a named control's codes from the last to the first; an unknown name answers false.
template <class Test>
bool anyOfControl(const std::map<std::string, rt::Ref<rt::Array>>& controls, const std::string& name, Test test) {
    auto it = controls.find(name);
    // A name bound to a null array also answers false.
    if (it == controls.end() || !it->second) return false;
    const rt::Array& codes = *it->second;
    for (auto i = codes.size(); i-- > 0;)
        if (test(codes.get(i).asInt())) return true;
    return false;
}

}  // namespace

bool Input::check(const rt::Dynamic& input) {
    // A bound array may itself hold a negative code, making the name true whenever any key is
    // held.
    if (input.isString()) return anyOfControl(_control, input.asString(), heldCode);
    return heldCode(input.asInt());
}

bool Input::pressed(const rt::Dynamic& input) {
    auto test = [](int code) { return inList(_press, _pressNum, code); };
    if (input.isString()) return anyOfControl(_control, input.asString(), test);
    return test(input.asInt());
}

bool Input::released(const rt::Dynamic& input) {
    auto test = [](int code) { return inList(_release, _releaseNum, code); };
    if (input.isString()) return anyOfControl(_control, input.asString(), test);
    return test(input.asInt());
}

void Input::record(std::vector<int>& list, int& num, int code) {
    // Slots freed by clear are reused before the vector grows. Example: with size 3 and num 3, the
    // code is pushed, giving size 4 and num 4.
    if (num < int(list.size())) list[num] = code;
    else list.push_back(code);
    ++num;
}

void Input::keyDown(int code) {
    // lastKey and keyString change even on auto-repeats, since the repeat check comes later.
    lastKey = code;
    // Code 8 deletes the last character. Digits 48–57, letters 65–90 and space 32 are appended as
    // the character with that code, so letters arrive in upper case. Once the string is longer
    // than kKeyStringMax, its oldest character is dropped before each append.
    if (code == 8) {
        if (!keyString.empty()) keyString.pop_back();
    } else if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90) || code == 32) {
        if (int(keyString.size()) > kKeyStringMax) keyString.erase(0, 1);
        keyString.push_back(char(code));
    }
    if (code >= 0 && code < kKeyCodes) {
        if (_key[code]) return;  // an auto-repeat of a held key
        _key[code] = true;
        ++_keyNum;
    }
    // Codes outside the table are never held, but each event still counts as a press.
    record(_press, _pressNum, code);
}

void Input::keyUp(int code) {
    // A release of a table key that is not held is ignored, so no release is recorded for it.
    // Codes outside the table are always recorded.
    if (code >= 0 && code < kKeyCodes) {
        if (!_key[code]) return;
        _key[code] = false;
        --_keyNum;
    }
    record(_release, _releaseNum, code);
}

void Input::onKeyDown(const rt::Ref<KeyboardEvent>& e) {
    if (e) keyDown(e->keyCode);
}

void Input::onKeyUp(const rt::Ref<KeyboardEvent>& e) {
    if (e) keyUp(e->keyCode);
}

void Input::onMouseDown(const rt::Ref<MouseEvent>&) {
    // A second down without an up in between is not a new press.
    if (mouseDown) return;
    mouseDown = true;
    mouseUp = false;
    mousePressed = true;
}

void Input::onMouseUp(const rt::Ref<MouseEvent>&) {
    // Sets the release flags whether or not a down was seen.
    mouseUp = true;
    mouseReleased = true;
    mouseDown = false;
}

void Input::onMouseWheel(const rt::Ref<MouseEvent>& e) {
    mouseWheel = true;
    _mouseWheelDelta = e ? e->delta : 0;
}

rt::Ref<Joystick> Input::joystick(int id) {
    // operator[] inserts an empty entry for a new id, which is then filled, so each id keeps one
    // joystick object from then on.
    rt::Ref<Joystick>& j = _joysticks[id];
    if (!j) j = rt::make<Joystick>();
    return j;
}

int Input::get_joysticks() {
    int n = 0;
    for (const auto& [id, joystick] : _joysticks)
        if (joystick->get_connected()) ++n;
    return n;
}

void Input::touchPoints(const rt::Function& callback) {
    if (!callback) return;
    // By id rather than by iterator, so a callback that ends a touch cannot spoil the walk.
    for (auto it = _touches.begin(); it != _touches.end();) {
        const int id = it->first;
        rt::Ref<Touch> touch = it->second;
        callback(touch);
        // upper_bound finds the next id after the current one, so the walk continues even if the
        // callback erased the current touch. A touch added with a higher id is still visited.
        it = _touches.upper_bound(id);
    }
}

void Input::onTouchBegin(const rt::Ref<TouchEvent>& e) {
    if (!e) return;
    // A begin for an id already present replaces that touch with a fresh one at the event's stage
    // position.
    _touches[e->touchPointID] = rt::make<Touch>(e->stageX, e->stageY, e->touchPointID);
    ++_touchNum;
}

void Input::onTouchMove(const rt::Ref<TouchEvent>& e) {
    if (!e) return;
    // A move without a begin (a finger already down when input was enabled) has no touch to move.
    auto it = _touches.find(e->touchPointID);
    if (it == _touches.end()) return;
    it->second->x = e->stageX;
    it->second->y = e->stageY;
}

void Input::onTouchEnd(const rt::Ref<TouchEvent>& e) {
    if (!e) return;
    _touches.erase(e->touchPointID);
    --_touchNum;
}

Joystick& Input::joystickOf(const JoystickEvent& e) {
    // Any event from a device marks its joystick connected, creating the joystick if needed.
    rt::Ref<Joystick> j = joystick(e.device);
    j->set_connected(true);
    return *j;
}

void Input::onJoyAxisMove(const rt::Ref<JoystickEvent>& e) {
    // Axis values are stored as the event gives them; only ball and hat values go through
    // Joystick::outsideDeadZone.
    if (e) joystickOf(*e).axis = e->axis;
}

void Input::onJoyBallMove(const rt::Ref<JoystickEvent>& e) {
    if (!e) return;
    Joystick& j = joystickOf(*e);
    j.ball->x = Joystick::outsideDeadZone(e->x);
    j.ball->y = Joystick::outsideDeadZone(e->y);
}

void Input::onJoyHatMove(const rt::Ref<JoystickEvent>& e) {
    if (!e) return;
    Joystick& j = joystickOf(*e);
    j.hat->x = Joystick::outsideDeadZone(e->x);
    j.hat->y = Joystick::outsideDeadZone(e->y);
}

void Input::onJoyButtonDown(const rt::Ref<JoystickEvent>& e) {
    // Buttons are keyed by the event's button id within that device's joystick.
    if (e) joystickOf(*e).buttons[e->id] = JoyButtonState::BUTTON_PRESSED();
}

void Input::onJoyButtonUp(const rt::Ref<JoystickEvent>& e) {
    if (e) joystickOf(*e).buttons[e->id] = JoyButtonState::BUTTON_OFF();
}

}  // namespace com::brimlet::utils
