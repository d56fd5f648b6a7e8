#pragma once

#include <cstdint>

#include "nme/geom/ColorTransform.h"

namespace nme::render {

// Per channel c' = c × multiplier + offset (offsets in 0..255 units), as ColorTransform.
struct ColorXf {
    double rm = 1, gm = 1, bm = 1, am = 1, ro = 0, go = 0, bo = 0, ao = 0;

    static ColorXf from(const geom::ColorTransform* t) {
        if (!t) return {};
        return {t->redMultiplier, t->greenMultiplier, t->blueMultiplier, t->alphaMultiplier,
                t->redOffset,     t->greenOffset,     t->blueOffset,     t->alphaOffset};
    }
    static ColorXf alpha(double a) {
        ColorXf c;
        c.am = a;
        return c;
    }
    // This transform followed by `o`.
    ColorXf then(const ColorXf& o) const {
        return {rm * o.rm, gm * o.gm, bm * o.bm, am * o.am, ro * o.rm + o.ro, go * o.gm + o.go, bo * o.bm + o.bo,
                ao * o.am + o.ao};
    }
    bool alphaOnly() const { return rm == 1 && gm == 1 && bm == 1 && ro == 0 && go == 0 && bo == 0 && ao == 0; }
    bool invisible() const { return !(am > 0) && !(ao > 0); }
    static double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
    // A straight colour (channels 0..1) through the transform.
    void apply(double& r, double& g, double& b, double& a) const {
        r = clamp01(r * rm + ro / 255);
        g = clamp01(g * gm + go / 255);
        b = clamp01(b * bm + bo / 255);
        a = clamp01(a * am + ao / 255);
    }
    // A drawing colour (0xRRGGBB and its alpha) through the transform; false when nothing shows.
    bool paint(std::uint32_t rgb, double alpha, double& r, double& g, double& b, double& a) const {
        r = ((rgb >> 16) & 0xFF) / 255.0;
        g = ((rgb >> 8) & 0xFF) / 255.0;
        b = (rgb & 0xFF) / 255.0;
        a = alpha;
        apply(r, g, b, a);
        return a > 0;
    }
};


}  // namespace nme::render
