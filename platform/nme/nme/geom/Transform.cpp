/*
 * Implements the matrix property by forwarding to the owning display object, which it reaches
 * through a weak reference set by construct.
 */
#include "nme/geom/Transform.h"

#include "nme/display/DisplayObject.h"

namespace nme::geom {

BRIM_REFLECT(Transform, "nme.geom.Transform") {
    r.property("matrix", &Transform::get_matrix, &Transform::set_matrix);
}

void Transform::construct(display::DisplayObject* owner) { _owner.reset(owner); }

rt::Ref<Matrix> Transform::get_matrix() const {
    // Once the owner is gone, reading gives a new identity matrix, and writing does nothing, just
    // as with a null matrix.
    if (auto* o = _owner.get()) return o->getMatrix();
    return rt::make<Matrix>();
}

void Transform::set_matrix(const rt::Ref<Matrix>& m) {
    if (!m) return;
    if (auto* o = _owner.get()) o->setMatrix(*m);
}

}  // namespace nme::geom
