#include "com/brimlet/Mask.h"

#include "com/brimlet/Entity.h"

namespace com::brimlet {

BRIM_REFLECT(Mask, "com.brimlet.Mask") {
    r.field("_class", &Mask::_class)
        .property("parent", &Mask::get_parent)
        .method("assignTo", &Mask::assignTo)
        .method("update", &Mask::update)
        .constructor<>();
}

void Mask::construct() { _class = className(); }

rt::Ref<Entity> Mask::get_parent() const { return rt::Ref<Entity>(parent); }

void Mask::assignTo(const rt::Ref<Entity>& p) {
    parent = p.get();
    if (p) update();
}

}  // namespace com::brimlet
