/*
 * Publishes every Key code constant to reflection as a static field under its own name, and
 * nameOfKey as a static method. nameOfKey turns a code into a readable name in a fixed order:
 * first the numpad digit range, then the function key range, then a switch of named keys that
 * spells underscores as spaces. Any other code becomes its low byte as one UTF-8 character.
 */
#include "com/brimlet/utils/Key.h"

#include <utility>

namespace com::brimlet::utils {

BRIM_REFLECT(Key, "com.brimlet.utils.Key") {
    // Each row pairs the name that reflection users see with the address of the constant; a key
    // constant with no row here is absent from reflection.
    static const std::pair<const char*, const int*> constants[] = {
        {"ANY", &Key::ANY},
        {"LEFT", &Key::LEFT},
        {"UP", &Key::UP},
        {"RIGHT", &Key::RIGHT},
        {"DOWN", &Key::DOWN},
        {"ENTER", &Key::ENTER},
        {"COMMAND", &Key::COMMAND},
        {"CONTROL", &Key::CONTROL},
        {"SPACE", &Key::SPACE},
        {"SHIFT", &Key::SHIFT},
        {"BACKSPACE", &Key::BACKSPACE},
        {"CAPS_LOCK", &Key::CAPS_LOCK},
        {"DELETE", &Key::DELETE},
        {"END", &Key::END},
        {"ESCAPE", &Key::ESCAPE},
        {"HOME", &Key::HOME},
        {"INSERT", &Key::INSERT},
        {"TAB", &Key::TAB},
        {"PAGE_DOWN", &Key::PAGE_DOWN},
        {"PAGE_UP", &Key::PAGE_UP},
        {"LEFT_SQUARE_BRACKET", &Key::LEFT_SQUARE_BRACKET},
        {"RIGHT_SQUARE_BRACKET", &Key::RIGHT_SQUARE_BRACKET},
        {"A", &Key::A}, {"B", &Key::B}, {"C", &Key::C}, {"D", &Key::D}, {"E", &Key::E}, {"F", &Key::F},
        {"G", &Key::G}, {"H", &Key::H}, {"I", &Key::I}, {"J", &Key::J}, {"K", &Key::K}, {"L", &Key::L},
        {"M", &Key::M}, {"N", &Key::N}, {"O", &Key::O}, {"P", &Key::P}, {"Q", &Key::Q}, {"R", &Key::R},
        {"S", &Key::S}, {"T", &Key::T}, {"U", &Key::U}, {"V", &Key::V}, {"W", &Key::W}, {"X", &Key::X},
        {"Y", &Key::Y}, {"Z", &Key::Z},
        {"F1", &Key::F1}, {"F2", &Key::F2}, {"F3", &Key::F3}, {"F4", &Key::F4}, {"F5", &Key::F5},
        {"F6", &Key::F6}, {"F7", &Key::F7}, {"F8", &Key::F8}, {"F9", &Key::F9}, {"F10", &Key::F10},
        {"F11", &Key::F11}, {"F12", &Key::F12}, {"F13", &Key::F13}, {"F14", &Key::F14}, {"F15", &Key::F15},
        {"DIGIT_0", &Key::DIGIT_0}, {"DIGIT_1", &Key::DIGIT_1}, {"DIGIT_2", &Key::DIGIT_2},
        {"DIGIT_3", &Key::DIGIT_3}, {"DIGIT_4", &Key::DIGIT_4}, {"DIGIT_5", &Key::DIGIT_5},
        {"DIGIT_6", &Key::DIGIT_6}, {"DIGIT_7", &Key::DIGIT_7}, {"DIGIT_8", &Key::DIGIT_8},
        {"DIGIT_9", &Key::DIGIT_9},
        {"NUMPAD_0", &Key::NUMPAD_0}, {"NUMPAD_1", &Key::NUMPAD_1}, {"NUMPAD_2", &Key::NUMPAD_2},
        {"NUMPAD_3", &Key::NUMPAD_3}, {"NUMPAD_4", &Key::NUMPAD_4}, {"NUMPAD_5", &Key::NUMPAD_5},
        {"NUMPAD_6", &Key::NUMPAD_6}, {"NUMPAD_7", &Key::NUMPAD_7}, {"NUMPAD_8", &Key::NUMPAD_8},
        {"NUMPAD_9", &Key::NUMPAD_9},
        {"NUMPAD_ADD", &Key::NUMPAD_ADD},
        {"NUMPAD_DECIMAL", &Key::NUMPAD_DECIMAL},
        {"NUMPAD_DIVIDE", &Key::NUMPAD_DIVIDE},
        {"NUMPAD_ENTER", &Key::NUMPAD_ENTER},
        {"NUMPAD_MULTIPLY", &Key::NUMPAD_MULTIPLY},
        {"NUMPAD_SUBTRACT", &Key::NUMPAD_SUBTRACT},
    };
    for (const auto& [name, value] : constants) r.staticField(name, value);
    r.staticMethod("nameOfKey", &Key::nameOfKey);
}

namespace {

// A single character of code 0 to 255, as UTF-8.
std::string charOf(int code) {
    // Only the low byte counts: a code of 321 is 256 + 65, so it gives the same character as 65.
    unsigned c = unsigned(code) & 0xFF;
    if (c < 0x80) return std::string(1, char(c));
    // Codes 0x80 to 0xFF take the two-byte form: 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 |
    // 0x29).
    return {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
}

}  // namespace

// The two ranges are tested before the switch, so a code inside either one is named by its range
// even if a case also matches it. A numpad digit's number is the code minus 96, so a code of 100
// inside the range reads NUMPAD 4.
std::string Key::nameOfKey(int code) {
    // Built by appending: GCC 12 at -O3 warns falsely on a literal put before a temporary string.
    if (code >= NUMPAD_0 && code <= NUMPAD_9) return std::string("NUMPAD ") + std::to_string(code - 96);
    // The number is the code minus 111: a code of 120, when it is inside the range, reads F9.
    if (code >= F1 && code <= F15) return std::string("F") + std::to_string(code - 111);
    switch (code) {
        case BACKSPACE: return "BACKSPACE";
        case TAB: return "TAB";
        case ENTER: return "ENTER";
        case SHIFT: return "SHIFT";
        case CONTROL: return "CONTROL";
        case CAPS_LOCK: return "CAPS LOCK";
        case ESCAPE: return "ESCAPE";
        case SPACE: return "SPACE";
        case PAGE_UP: return "PAGE UP";
        case PAGE_DOWN: return "PAGE DOWN";
        case END: return "END";
        case HOME: return "HOME";
        case LEFT: return "LEFT";
        case UP: return "UP";
        case RIGHT: return "RIGHT";
        case DOWN: return "DOWN";
        case INSERT: return "INSERT";
        case DELETE: return "DELETE";
        case NUMPAD_MULTIPLY: return "NUMPAD MULTIPLY";
        case NUMPAD_ADD: return "NUMPAD ADD";
        case NUMPAD_ENTER: return "NUMPAD ENTER";
        case NUMPAD_SUBTRACT: return "NUMPAD SUBTRACT";
        case NUMPAD_DECIMAL: return "NUMPAD DECIMAL";
        case NUMPAD_DIVIDE: return "NUMPAD DIVIDE";
        // Letter keys, digit keys and every other code without a case land here. A negative code
        // keeps only its low byte, and a code of 0 gives a one-character string that holds a zero
        // byte.
        default: return charOf(code);
    }
}

}  // namespace com::brimlet::utils
