/*
 * Key codes as plain integer constants. NUMBER_0, A and NUMPAD_0 each start a run of consecutive
 * codes, so any key in those runs is found by adding its offset to the first code.
 */
#pragma once

namespace nme::ui {

// Key codes in the Flash numbering, as KeyboardEvent.keyCode carries them.
class Keyboard {
public:
    static constexpr int BACKSPACE = 8;
    static constexpr int TAB = 9;
    static constexpr int ENTER = 13;
    static constexpr int COMMAND = 15;
    static constexpr int SHIFT = 16;
    static constexpr int CONTROL = 17;
    static constexpr int ALTERNATE = 18;
    static constexpr int CAPS_LOCK = 20;
    static constexpr int ESCAPE = 27;
    static constexpr int SPACE = 32;
    static constexpr int PAGE_UP = 33;
    static constexpr int PAGE_DOWN = 34;
    static constexpr int END = 35;
    static constexpr int HOME = 36;
    static constexpr int LEFT = 37;
    static constexpr int UP = 38;
    static constexpr int RIGHT = 39;
    static constexpr int DOWN = 40;
    static constexpr int INSERT = 45;
    static constexpr int DELETE = 46;
    // Digit keys sit on their ASCII digit values, so digit n is 48 + n, e.g. NUMBER_7 = 55.
    static constexpr int NUMBER_0 = 48;  // to NUMBER_9 = 57
    // Letter keys sit on the ASCII uppercase values, e.g. K = 65 + 10 = 75, whatever case is
    // typed.
    static constexpr int A = 65;         // to Z = 90
    // Keypad digit n is 96 + n, e.g. NUMPAD_7 = 103.
    static constexpr int NUMPAD_0 = 96;  // to NUMPAD_9 = 105
    static constexpr int NUMPAD_MULTIPLY = 106;
    static constexpr int NUMPAD_ADD = 107;
    static constexpr int NUMPAD_ENTER = 108;
    static constexpr int NUMPAD_SUBTRACT = 109;
    static constexpr int NUMPAD_DECIMAL = 110;
    static constexpr int NUMPAD_DIVIDE = 111;
    // Function key n is 111 + n, e.g. F5 = 116.
    static constexpr int F1 = 112;  // to F15 = 126
    static constexpr int BACKQUOTE = 192;
    static constexpr int LEFTBRACKET = 219;
    static constexpr int RIGHTBRACKET = 221;
};

}  // namespace nme::ui
