#pragma once

namespace nme::render {

// Whole pixels [x0, x1) × [y0, y1) of a target.
struct PixelBox {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

}  // namespace nme::render
