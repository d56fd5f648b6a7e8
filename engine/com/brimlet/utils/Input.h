#pragma once
// Keyboard, mouse, touch and joystick state, recorded by stage listeners between steps and polled by
// game code. All static: one keyboard, one mouse, one touch table and one joystick table for the process.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "com/brimlet/utils/Joystick.h"
#include "com/brimlet/utils/Touch.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace nme::events {
class JoystickEvent;
class KeyboardEvent;
class MouseEvent;
class TouchEvent;
}  // namespace nme::events

namespace com::brimlet::utils {

class Input : public rt::Object {
    BRIM_CLASS(Input, rt::Object)
public:
    static constexpr int kKeyStringMax = 100;
    // Key codes at or above this are never held (see onKeyDown).
    static constexpr int kKeyCodes = 256;

private:
    // Engine-wide state in one struct; the static names refer into it.
    struct State {
        std::string keyString;
        int lastKey = 0;
        bool mouseDown = false;
        bool mouseUp = false;
        bool mousePressed = false;
        bool mouseReleased = false;
        bool mouseWheel = false;
        bool multiTouchSupported = false;
        bool _enabled = false;
        std::array<bool, kKeyCodes> _key{};
        int _keyNum = 0;
        std::vector<int> _press;
        int _pressNum = 0;
        std::vector<int> _release;
        int _releaseNum = 0;
        int _mouseWheelDelta = 0;
        std::map<std::string, rt::Ref<rt::Array>> _control;
        std::map<int, rt::Ref<Touch>> _touches;
        int _touchNum = 0;
        std::map<int, rt::Ref<Joystick>> _joysticks;
    };
    BRIM_STATE;

public:
    static inline std::string& keyString = state.keyString;
    static inline int& lastKey = state.lastKey;
    static inline bool& mouseDown = state.mouseDown;
    static inline bool& mouseUp = state.mouseUp;
    static inline bool& mousePressed = state.mousePressed;
    static inline bool& mouseReleased = state.mouseReleased;
    static inline bool& mouseWheel = state.mouseWheel;
    static inline bool& multiTouchSupported = state.multiTouchSupported;

    // Logical screen pixels (through Brim.screen); 0 without a screen.
    static int get_mouseX();
    static int get_mouseY();
    // Stage (window) pixels, truncated toward zero; 0 without a stage.
    static int get_mouseFlashX();
    static int get_mouseFlashY();
    // The delta of the latest wheel event, on the first read after it only; otherwise 0.
    static int get_mouseWheelDelta();

    // Registers the stage listeners once Brim.stage exists; later calls do nothing.
    static void enable();
    // End of step: forgets this step's presses and releases and the mouse's press and release.
    static void update();

    // Binds a name to the caller's own array of key codes (kept, not copied).
    static void define(const std::string& name, const rt::Ref<rt::Array>& keys);
    // `input` is a key code (negative: any key) or a name given to define (unknown names: false).
    static bool check(const rt::Dynamic& input);
    static bool pressed(const rt::Dynamic& input);
    static bool released(const rt::Dynamic& input);
    static int indexOf(const std::vector<int>& a, int v);

    static void onKeyDown(const rt::Ref<nme::events::KeyboardEvent>& e);
    static void onKeyUp(const rt::Ref<nme::events::KeyboardEvent>& e);
    static void onMouseDown(const rt::Ref<nme::events::MouseEvent>& e);
    static void onMouseUp(const rt::Ref<nme::events::MouseEvent>& e);
    static void onMouseWheel(const rt::Ref<nme::events::MouseEvent>& e);

    // The joystick of a device id, made on first use; asking does not connect it.
    static rt::Ref<Joystick> joystick(int id);
    // The number of connected joysticks.
    static int get_joysticks();
    // Calls `callback` with each touch point in id order; nothing happens without a callback.
    static void touchPoints(const rt::Function& callback);

    static void onTouchBegin(const rt::Ref<nme::events::TouchEvent>& e);
    static void onTouchMove(const rt::Ref<nme::events::TouchEvent>& e);
    static void onTouchEnd(const rt::Ref<nme::events::TouchEvent>& e);
    static void onJoyAxisMove(const rt::Ref<nme::events::JoystickEvent>& e);
    static void onJoyBallMove(const rt::Ref<nme::events::JoystickEvent>& e);
    static void onJoyButtonDown(const rt::Ref<nme::events::JoystickEvent>& e);
    static void onJoyButtonUp(const rt::Ref<nme::events::JoystickEvent>& e);
    static void onJoyHatMove(const rt::Ref<nme::events::JoystickEvent>& e);

private:
    static inline bool& _enabled = state._enabled;
    static inline std::array<bool, kKeyCodes>& _key = state._key;
    static inline int& _keyNum = state._keyNum;
    static inline std::vector<int>& _press = state._press;
    static inline int& _pressNum = state._pressNum;
    static inline std::vector<int>& _release = state._release;
    static inline int& _releaseNum = state._releaseNum;
    static inline int& _mouseWheelDelta = state._mouseWheelDelta;
    static inline std::map<std::string, rt::Ref<rt::Array>>& _control = state._control;

    // Active touch points by id; touches begun minus touches ended; joysticks by device id.
    static inline std::map<int, rt::Ref<Touch>>& _touches = state._touches;
    static inline int& _touchNum = state._touchNum;
    static inline std::map<int, rt::Ref<Joystick>>& _joysticks = state._joysticks;

    // The joystick of the event's device, connected again by the event.
    static Joystick& joystickOf(const nme::events::JoystickEvent& e);
    static void keyDown(int code);
    static void keyUp(int code);
    static void record(std::vector<int>& list, int& num, int code);
    static void clear(std::vector<int>& list, int& num);
    static bool heldCode(int code);
    static bool inList(const std::vector<int>& list, int num, int code);
};

}  // namespace com::brimlet::utils
