/*
 * Declares BUFFER (index 0) and HARDWARE (index 1) to reflection, and calls both accessors once
 * during static initialization.
 */
#include "com/brimlet/RenderMode.h"

namespace com::brimlet {

BRIM_REFLECT(RenderMode, "com.brimlet.RenderMode") {
    r.enumValue("BUFFER", &RenderMode::BUFFER).enumValue("HARDWARE", &RenderMode::HARDWARE);
}

// Each index is the bit RenderMode::has tests, 1 << index.
const rt::Ref<RenderMode>& RenderMode::BUFFER() { return rt::enumValue<RenderMode>(0, "BUFFER"); }
const rt::Ref<RenderMode>& RenderMode::HARDWARE() { return rt::enumValue<RenderMode>(1, "HARDWARE"); }

BRIM_STATIC_INIT(RenderMode, 50) {
    RenderMode::BUFFER();
    RenderMode::HARDWARE();
}

}  // namespace com::brimlet
