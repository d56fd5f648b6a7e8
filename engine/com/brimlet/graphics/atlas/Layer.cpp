#include "com/brimlet/graphics/atlas/Layer.h"

namespace com::brimlet::graphics::atlas {

BRIM_REFLECT(Layer, "com.brimlet.graphics.atlas.Layer") {
    r.field("dirty", &Layer::dirty)
        .field("index", &Layer::index)
        .field("data", &Layer::data)
        .method("prepare", &Layer::prepare)
        .constructor<>();
}

void Layer::prepare() {
    if (std::size_t(index) < data.size()) data.resize(std::size_t(index));
    index = 0;
    dirty = false;
}

}  // namespace com::brimlet::graphics::atlas
