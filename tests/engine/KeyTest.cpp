/*
 * Tests Key's name lookup and constants. A parameterized table maps codes to nameOfKey results,
 * including codes with no name, which give the character of their low byte. Named constants are
 * checked as numbers, as contiguous runs and by name through reflection, where they are read-only.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "com/brimlet/utils/Key.h"
#include "rt/Reflect.h"

using com::brimlet::utils::Key;

namespace {

struct NameCase {
    int code;
    std::string name;
};

// Exists only to carry NameCase parameters into TEST_P.
class KeyName : public testing::TestWithParam<NameCase> {};

// Codes past 255 and negative codes wrap by low byte: 256 + 65 gives 65, "A", and -1 gives 255,
// U+00FF.
TEST_P(KeyName, NamesTheCode) { EXPECT_EQ(Key::nameOfKey(GetParam().code), GetParam().name); }

INSTANTIATE_TEST_SUITE_P(
    Table, KeyName,
    testing::Values(NameCase{8, "BACKSPACE"}, NameCase{9, "TAB"}, NameCase{13, "ENTER"}, NameCase{16, "SHIFT"},
                    NameCase{17, "CONTROL"}, NameCase{20, "CAPS LOCK"}, NameCase{27, "ESCAPE"},
                    NameCase{32, "SPACE"}, NameCase{33, "PAGE UP"}, NameCase{34, "PAGE DOWN"},
                    NameCase{35, "END"}, NameCase{36, "HOME"}, NameCase{37, "LEFT"}, NameCase{38, "UP"},
                    NameCase{39, "RIGHT"}, NameCase{40, "DOWN"}, NameCase{45, "INSERT"}, NameCase{46, "DELETE"},
                    NameCase{96, "NUMPAD 0"}, NameCase{105, "NUMPAD 9"}, NameCase{106, "NUMPAD MULTIPLY"},
                    NameCase{107, "NUMPAD ADD"}, NameCase{108, "NUMPAD ENTER"},
                    NameCase{109, "NUMPAD SUBTRACT"}, NameCase{110, "NUMPAD DECIMAL"},
                    NameCase{111, "NUMPAD DIVIDE"}, NameCase{112, "F1"}, NameCase{120, "F9"},
                    NameCase{126, "F15"}, NameCase{65, "A"}, NameCase{90, "Z"}, NameCase{48, "0"},
                    NameCase{57, "9"},
                    // Codes without a name give the character of their low byte.
                    NameCase{15, std::string(1, '\x0f')}, NameCase{127, "\x7f"}, NameCase{219, "\u00db"},
                    NameCase{221, "\u00dd"}, NameCase{256 + 65, "A"}, NameCase{-1, "\u00ff"}),
    // The code, then the expected name where it is plain text: Code33_PAGE_UP, Code127.
    [](const testing::TestParamInfo<NameCase>& i) {
        const NameCase& c = i.param;
        // A minus sign cannot appear in a test name, so -1 becomes CodeMinus1.
        std::string id = c.code < 0 ? "CodeMinus" + std::to_string(-c.code) : "Code" + std::to_string(c.code);
        std::string name;
        for (char ch : c.name) {
            // The cast avoids passing a negative char to isalnum; any non-alphanumeric byte other
            // than a space drops the name part, so 127 becomes Code127.
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != ' ') return id;
            // Spaces become underscores, so 20 gives Code20_CAPS_LOCK.
            name += ch == ' ' ? '_' : ch;
        }
        return id + "_" + name;
    });

// Checks the first and last code of each run; the letter, digit, keypad and function-key values
// are consecutive, as the name table above expects.
TEST(KeyConstants, RunsAreContiguous) {
    EXPECT_EQ(Key::A, 65);
    EXPECT_EQ(Key::Z, 90);
    EXPECT_EQ(Key::Z - Key::A, 25);
    EXPECT_EQ(Key::DIGIT_0, 48);
    EXPECT_EQ(Key::DIGIT_9, 57);
    EXPECT_EQ(Key::NUMPAD_0, 96);
    EXPECT_EQ(Key::NUMPAD_9, 105);
    EXPECT_EQ(Key::F1, 112);
    EXPECT_EQ(Key::F15, 126);
}

struct ByName {
    const char* name;
    int code;
};

// Constants are read-only members of the registered class; names carry underscores.
TEST(KeyConstants, ReachableByName) {
    // Names use underscores where nameOfKey gives spaces, e.g. CAPS_LOCK for "CAPS LOCK".
    const ByName cases[] = {{"ANY", -1},         {"ESCAPE", 27},      {"CAPS_LOCK", 20},     {"PAGE_UP", 33},
                            {"COMMAND", 15},     {"M", 77},           {"DIGIT_5", 53},       {"NUMPAD_7", 103},
                            {"F12", 123},        {"NUMPAD_ADD", 107}, {"LEFT_SQUARE_BRACKET", 219},
                            {"RIGHT_SQUARE_BRACKET", 221}};
    const auto& cls = *rt::findClass("com.brimlet.utils.Key");
    for (const auto& c : cases) EXPECT_EQ(rt::getStatic(cls, c.name), rt::Dynamic(c.code)) << c.name;
    // Writing a constant raises rt::Error, and the next line shows the value is left at 27.
    EXPECT_THROW(rt::setStatic(cls, "ESCAPE", 5), rt::Error);  // a constant
    EXPECT_EQ(rt::getStatic(cls, "ESCAPE"), rt::Dynamic(27));
    // nameOfKey is also callable by name; 112 gives "F1".
    EXPECT_EQ(rt::callStatic(cls, "nameOfKey", {112}), rt::Dynamic("F1"));
}

}  // namespace
