/*
 * Registers Label's layer property for reflection and rewrites the shown text only when the layer
 * number changes.
 */
#include "com/brimlet/debug/Label.h"

#include "rt/Numbers.h"

namespace com::brimlet::debug {

BRIM_REFLECT(Label, "com.brimlet.debug.Label") {
    r.property("layer", &Label::get_layer, &Label::set_layer, &Label::layer).constructor<>();
}

int Label::set_layer(int value) {
    // `_hasLayer` makes the first call write text, even for layer 0.
    if (!_hasLayer || value != layer) {
        _hasLayer = true;
        layer = value;
        set_text("Layer: " + rt::intToString(value));
    }
    return value;
}

}  // namespace com::brimlet::debug
