#pragma once
// Conversions between straight 0xAARRGGBB and the premultiplied ARGB32 kept in bitmaps, and
// from coordinates to pixels.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "rt/Numbers.h"

namespace nme::render {

// The nearest integer (halves up), saturated to the Int range; NaN gives 0. Coordinates reach
// pixels only through this or rt::toInt: a plain cast of 1e20 is undefined.
inline int roundToInt(double v) { return rt::toInt(std::floor(v + 0.5)); }

// The same, clamped to [lo, hi]; NaN gives lo.
inline int roundClamp(double v, int lo, int hi) { return std::isnan(v) ? lo : std::clamp(roundToInt(v), lo, hi); }

// Rounded x / 255 for 0 <= x <= 255 * 255.
inline std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    std::uint32_t r = div255(((argb >> 16) & 0xFF) * a);
    std::uint32_t g = div255(((argb >> 8) & 0xFF) * a);
    std::uint32_t b = div255((argb & 0xFF) * a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline std::uint32_t unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto un = [a](std::uint32_t c) {
        std::uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

// Premultiplied source over premultiplied destination.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    std::uint32_t sa = s >> 24;
    if (sa == 255) return s;
    if (sa == 0) return d;
    std::uint32_t ia = 255 - sa;
    std::uint32_t rb = (d & 0x00FF00FF) * ia + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    std::uint32_t ag = ((d >> 8) & 0x00FF00FF) * ia + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    return s + (rb | ag);
}

}  // namespace nme::render
