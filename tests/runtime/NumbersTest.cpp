/*
 * Tables of inputs and expected outputs pin down the runtime's number helpers. They cover
 * double-to-int conversion that truncates and saturates, float text limited to ten significant
 * digits, decimal int text, and a lenient integer parser that reads a leading number and stops at
 * the first character that cannot continue it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rt/Numbers.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t minInt = std::numeric_limits<int32_t>::min();

TEST(Numbers, ToIntTruncatesTowardZeroAndSaturates) {
    struct Case {
        double in;
        int32_t out;
    };
    // Truncation toward zero turns both 0.5 and -0.5 into 0, and 1000/60 (about 16.67) into 16.
    // Anything at or beyond the int32 range clamps to that end, infinities included, and NaN of
    // either sign gives 0.
    const Case cases[] = {
        {0.0, 0},           {-0.0, 0},           {3.99, 3},
        {-3.99, -3},        {0.5, 0},            {-0.5, 0},
        {1000.0 / 60, 16},  {2147483646.0, 2147483646}, {2147483647.0, maxInt},
        {2147483647.9, maxInt}, {2147483648.0, maxInt}, {1e20, maxInt},
        {-2147483648.0, minInt}, {-2147483648.9, minInt}, {-2147483649.0, minInt},
        {-1e20, minInt},    {inf, maxInt},       {-inf, minInt},
        {nan, 0},           {-nan, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::toInt(c.in), c.out) << "toInt(" << c.in << ")";
}

TEST(Numbers, FloatTextUsesTenSignificantDigits) {
    struct Case {
        double in;
        const char* out;
    };
    // Ten significant digits hide binary rounding, so 0.1 + 0.2 prints "0.3". Values needing more
    // digits switch to exponent form, as 12345678901 does, and small magnitudes such as 1e-5 get a
    // two-digit exponent.
    const Case cases[] = {
        {3.0, "3"},
        {0.25, "0.25"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.3333333333"},
        {0.1 + 0.2, "0.3"},
        {2147483647.0, "2147483647"},
        {12345678901.0, "1.23456789e+10"},
        {1e21, "1e+21"},
        {1e-5, "1e-05"},
        {16.666666666666668, "16.66666667"},
        {0.0, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::floatToString(c.in), c.out);
}

TEST(Numbers, IntTextIsDecimal) {
    EXPECT_EQ(rt::intToString(0), "0");
    EXPECT_EQ(rt::intToString(-42), "-42");
    EXPECT_EQ(rt::intToString(minInt), "-2147483648");
}

TEST(Numbers, ParseIntReadsAsFarAsDigitsGo) {
    struct Case {
        const char* in;
        std::optional<int32_t> out;
    };
    // Leading whitespace and a single sign may come before the digits, and a 0x or 0X prefix
    // switches to base 16. Text that does not start with a digit after those gives nullopt, and
    // overflow clamps instead of wrapping.
    const Case cases[] = {
        // decimal, digits as far as they go
        {"42", 42},
        {"007", 7},
        {"12.5", 12},
        {"3 apples", 3},
        {"1e5", 1},
        // blanks and signs
        {"   17", 17},
        {"\t\n 9", 9},
        {"-8", -8},
        {"+8", 8},
        {"  -0", 0},
        // hexadecimal
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"  0xff zz", 255},
        {"0x", 0},      // the 0 is a digit; "x" ends it
        {"0xg", 0},
        // no number
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"+ 5", std::nullopt},
        {".5", std::nullopt},
        {"x12", std::nullopt},
        // saturation instead of overflow
        {"2147483647", maxInt},
        {"2147483648", maxInt},
        {"99999999999999999999999", maxInt},
        {"-2147483648", minInt},
        {"-2147483649", minInt},
        {"0x7fffffff", maxInt},
        {"0xFFFFFFFF", maxInt},
        {"-0xFFFFFFFFFFFF", minInt},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::parseInt(c.in), c.out) << "parseInt(\"" << c.in << "\")";
}

TEST(Numbers, ParseIntStopsAtTheViewsEnd) {
    // The view covers only "12" of a longer buffer, so the parser must stop at the view's length
    // instead of reading on to a terminator.
    std::string_view digits("12345", 2);  // not NUL-terminated where the view ends
    EXPECT_EQ(rt::parseInt(digits), 12);
}

}  // namespace
