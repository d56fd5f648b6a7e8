// Brim: colour helpers on 0xRRGGBB integers.

#include <cmath>
#include <cstdint>

#include "com/brimlet/Brim.h"
#include "rt/Numbers.h"

namespace com::brimlet {

// ---- Colours ------------------------------------------------------------------------------------

int Brim::colorLerp(int fromColor, int toColor, double t) {
    // Any t outside (0, 1) returns an endpoint unchanged, which avoids overshoot.
    if (t <= 0) return fromColor;
    if (t >= 1) return toColor;
    auto from = uint32_t(fromColor), to = uint32_t(toColor);
    uint32_t out = 0;
    // Each of the four bytes is interpolated separately, so no channel carries into the next: 0x00
    // to 0x64 at t = 0.5 gives 0x32 in that byte.
    for (int shift = 24; shift >= 0; shift -= 8) {
        int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
        out |= uint32_t(a + rt::toInt(t * (b - a))) << shift;
    }
    return int(out);
}

int Brim::getColorRGB(int r, int g, int b) {
    return int((uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b));
}

int Brim::getColorHSV(double h, double s, double v) {
    // h from 0 to 1 becomes a 60° sector index i. For h = 0.5, d = 3 and f = 0, giving (p, v, v),
    // a cyan. h = 1 wraps to sector 0. A negative h gives a negative i % 6, which falls to default
    // and returns 0.
    double d = rt::toInt(h * 360) / 60.0;
    int i = int(std::floor(d));
    double f = d - i;
    double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    double r, g, b;
    switch (i % 6) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        case 5: r = v, g = p, b = q; break;
        default: return 0;
    }
    return getColorRGB(rt::toInt(r * 255), rt::toInt(g * 255), rt::toInt(b * 255));
}

int Brim::getRed(int color) { return (color >> 16) & 0xFF; }
int Brim::getGreen(int color) { return (color >> 8) & 0xFF; }
int Brim::getBlue(int color) { return color & 0xFF; }
int Brim::convertColor(int color) { return color; }

}  // namespace com::brimlet
