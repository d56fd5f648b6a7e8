#include "com/brimlet/graphics/atlas/Layer.h"

namespace com::brimlet::graphics::atlas {

BRIM_REFLECT(Layer, "com.brimlet.graphics.atlas.Layer") {
    r.field("dirty", &Layer::dirty)
        .field("index", &Layer::index)
        .property("data", &Layer::get_data, &Layer::set_data)
        .method("prepare", &Layer::prepare)
        .constructor<>();
}

void Layer::prepare() {
    if (std::size_t(index) < data.size()) data.resize(std::size_t(index));
    index = 0;
    dirty = false;
}

rt::Ref<rt::Array> Layer::get_data() const {
    auto a = rt::make<rt::Array>();
    a->items.reserve(data.size());
    for (double v : data) a->items.emplace_back(v);
    return a;
}

void Layer::set_data(const rt::Ref<rt::Array>& values) {
    data.clear();
    if (!values) return;
    data.reserve(values->items.size());
    for (const auto& v : values->items) data.push_back(v.asFloat());
}

}  // namespace com::brimlet::graphics::atlas
