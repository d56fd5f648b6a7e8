#pragma once

namespace com::brimlet::graphics::atlas {

// One quad of a tile as a batch takes it: at (x, y) on render layer `layer`, scaled, turned by
// `angle` degrees, its colour and alpha multiplied.
struct TileDraw {
    double x = 0, y = 0;
    int layer = 0;
    double scaleX = 1, scaleY = 1, angle = 0;
    double red = 1, green = 1, blue = 1, alpha = 1;
};

}  // namespace com::brimlet::graphics::atlas
