#pragma once

#include "nme/geom/Matrix.h"

namespace nme::display {
class DisplayObject;
}

namespace nme::geom {

// A display object's transform as seen through `obj.transform`: reading `matrix` gives a copy,
// writing it copies the values into the object.
class Transform : public rt::Object {
    BRIM_CLASS(Transform, rt::Object)
public:
    Transform() = default;
    void construct(display::DisplayObject* owner);

    rt::Ref<Matrix> get_matrix() const;
    void set_matrix(const rt::Ref<Matrix>& m);

private:
    rt::WeakRef<display::DisplayObject> _owner;
};

}  // namespace nme::geom
