#pragma once

#include <algorithm>
#include <limits>

namespace nme::render {

// Whole pixels [x0, x1) × [y0, y1) of a target.
struct PixelBox {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The box of a paint's points placed in the target (control points included).
struct PointBox {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

}  // namespace nme::render
