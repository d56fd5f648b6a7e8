#pragma once
// Numbers as text, the defined Float-to-Int truncation and the lenient integer parse.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// "%.10g": 3.0 → "3", 0.25 → "0.25".
std::string floatToString(double v);
std::string intToString(int32_t v);

// Truncation toward zero with defined results: NaN → 0, beyond the Int range → the nearest limit.
// Inline: the pixel loops convert through it per row.
inline int32_t toInt(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Optional leading blanks and sign, "0x"/"0X" hexadecimal, digits as far as they go;
// no digits gives no number; too large a value saturates.
std::optional<int32_t> parseInt(std::string_view text) noexcept;

}  // namespace rt
