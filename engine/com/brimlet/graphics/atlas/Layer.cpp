#include "com/brimlet/graphics/atlas/Layer.h"

namespace com::brimlet::graphics::atlas {

BRIM_REFLECT(Layer, "com.brimlet.graphics.atlas.Layer") {
    r.field("dirty", &Layer::dirty)
        // The fill index and the values are kept in step by the batch's writes: read-only by name.
        .field("index", &Layer::index, rt::readOnly)
        .field("data", &Layer::data, rt::readOnly)
        .method("prepare", &Layer::prepare)
        .constructor<>();
}

void Layer::prepare() {
    if (std::size_t(index) < data.size()) data.resize(std::size_t(index));
    index = 0;
    dirty = false;
}

}  // namespace com::brimlet::graphics::atlas
