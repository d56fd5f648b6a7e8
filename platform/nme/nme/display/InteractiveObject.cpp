/*
 * Registers InteractiveObject for reflection, with mouseEnabled as a readable and writable
 * property.
 */
#include "nme/display/InteractiveObject.h"

namespace nme::display {

BRIM_REFLECT(InteractiveObject, "nme.display.InteractiveObject") {
    r.property("mouseEnabled", &InteractiveObject::get_mouseEnabled, &InteractiveObject::set_mouseEnabled);
}

}  // namespace nme::display
