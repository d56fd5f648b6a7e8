#pragma once
// The quads one tile sheet has queued for one render layer in the current frame.

#include <vector>

#include "rt/Reflect.h"

namespace com::brimlet::graphics::atlas {

class Layer : public rt::Object {
    BRIM_CLASS(Layer, rt::Object)
public:
    Layer() = default;

    bool dirty = false;
    // Values written since the last draw; the next value goes to data[index].
    int index = 0;
    // Reused from frame to frame: written by position, cut back only just before drawing.
    std::vector<double> data;

    // Cuts `data` to the values written and starts the batch over.
    void prepare();

    // Appends one value at `index`, growing the array only past its end.
    void write(double v) {
        if (std::size_t(index) < data.size())
            data[std::size_t(index)] = v;
        else
            data.push_back(v);
        ++index;
    }
};

}  // namespace com::brimlet::graphics::atlas
