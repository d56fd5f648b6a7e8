/*
 * Turns numbers into text and parses integers leniently: floats print with ten significant digits,
 * and parseInt takes blanks, a sign and a hex prefix, then reads digits up to the first other
 * character.
 */
#include "rt/Numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rt {

std::string floatToString(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string intToString(int32_t v) { return std::to_string(v); }

std::optional<int32_t> parseInt(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    // The prefix counts only when a hex digit follows, so "0x" or "0xg" reads as decimal 0,
    // stopping at the x.
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        base = 16;
        i += 2;
    }
    int64_t value = 0;
    bool any = false;
    // The negative limit is one above the Int maximum, so "-2147483648" gives the Int minimum;
    // longer digit runs stay clamped instead of overflowing.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        any = true;
        value = value * base + d;
        if (value > limit) value = limit;
    }
    if (!any) return std::nullopt;
    return int32_t(negative ? -value : value);
}

}  // namespace rt
