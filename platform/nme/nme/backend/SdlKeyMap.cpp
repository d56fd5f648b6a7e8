/*
 * Translates SDL key codes into two values for the platform's key events: the Flash key-code
 * number of a key, and the character it types with or without shift. Ranges of consecutive key
 * codes are mapped by offset. Other keys go through a switch or a small table. Unknown keys give
 * 0. The two functions share no state and can be called in any order.
 */
#include "nme/backend/SdlKeyMap.h"

#include <SDL.h>

namespace nme::backend {

int flashKeyCode(int k) {
    // Counts on the letter codes being consecutive, e.g. SDLK_c = SDLK_a + 2 gives 67.
    if (k >= SDLK_a && k <= SDLK_z) return 65 + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return 48 + (k - SDLK_0);
    // F1-F12 become 112-123 and F13-F15 become 124-126; keys above F15 fall through to 0.
    if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F15) return 124 + (k - SDLK_F13);
    // Keypad 1-9 become 97-105; keypad 0 is not in this range and gets 96 in the switch.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97 + (k - SDLK_KP_1);
    switch (k) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN: return 13;
        // Both GUI keys give 15, just as each left/right modifier pair shares one code.
        case SDLK_LGUI:
        case SDLK_RGUI: return 15;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_KP_0: return 96;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_ENTER: return 108;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: return 110;
        case SDLK_KP_DIVIDE: return 111;
        case SDLK_NUMLOCKCLEAR: return 144;
        case SDLK_SCROLLLOCK: return 145;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: return 0;
    }
}

int charCodeFor(int k, bool shift) {
    // SDL letter codes are the lower-case characters themselves, so unshifted returns k;
    // shift+SDLK_c gives 'C'.
    if (k >= SDLK_a && k <= SDLK_z) return shift ? 'A' + (k - SDLK_a) : k;
    static const char plain[] = "0123456789";
    // The US-layout symbol over each digit, indexed by digit: shift+2 gives '@'.
    static const char shifted[] = ")!@#$%^&*(";
    if (k >= SDLK_0 && k <= SDLK_9) return shift ? shifted[k - SDLK_0] : plain[k - SDLK_0];
    // Keypad digits type the same digit whatever the shift state.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
    struct Pair {
        int key;
        char normal, upper;
    };
    // Control keys carry the same character in both columns, so shift does not change Return, Tab,
    // Backspace or Escape.
    static const Pair pairs[] = {{SDLK_SPACE, ' ', ' '},       {SDLK_MINUS, '-', '_'},        {SDLK_EQUALS, '=', '+'},
                                 {SDLK_LEFTBRACKET, '[', '{'}, {SDLK_RIGHTBRACKET, ']', '}'}, {SDLK_BACKSLASH, '\\', '|'},
                                 {SDLK_SEMICOLON, ';', ':'},   {SDLK_QUOTE, '\'', '"'},       {SDLK_BACKQUOTE, '`', '~'},
                                 {SDLK_COMMA, ',', '<'},       {SDLK_PERIOD, '.', '>'},       {SDLK_SLASH, '/', '?'},
                                 {SDLK_KP_0, '0', '0'},        {SDLK_KP_MULTIPLY, '*', '*'},  {SDLK_KP_PLUS, '+', '+'},
                                 {SDLK_KP_MINUS, '-', '-'},    {SDLK_KP_PERIOD, '.', '.'},    {SDLK_KP_DIVIDE, '/', '/'},
                                 {SDLK_RETURN, '\r', '\r'},    {SDLK_KP_ENTER, '\r', '\r'},   {SDLK_TAB, '\t', '\t'},
                                 {SDLK_BACKSPACE, 8, 8},       {SDLK_ESCAPE, 27, 27}};
    for (const auto& p : pairs)
        if (p.key == k) return shift ? p.upper : p.normal;
    // Keys that type nothing, such as the arrows or function keys, give 0.
    return 0;
}

}  // namespace nme::backend
