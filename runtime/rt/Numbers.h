#pragma once
// Numbers as text, the defined Float-to-Int truncation and the lenient integer parse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// "%.10g": 3.0 → "3", 0.25 → "0.25".
std::string floatToString(double v);
std::string intToString(int32_t v);

// Truncation toward zero with defined results: NaN → 0, beyond the Int range → the nearest limit.
int32_t toInt(double v) noexcept;

// Optional leading blanks and sign, "0x"/"0X" hexadecimal, digits as far as they go;
// no digits gives no number; too large a value saturates.
std::optional<int32_t> parseInt(std::string_view text) noexcept;

}  // namespace rt
