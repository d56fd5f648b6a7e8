#pragma once
// The two render paths; Brim.renderMode holds a set of them as bits (1 << index).

#include "rt/Enum.h"

namespace com::brimlet {

class RenderMode : public rt::EnumValue {
    BRIM_CLASS(RenderMode, rt::EnumValue)
public:
    static const rt::Ref<RenderMode>& BUFFER();
    static const rt::Ref<RenderMode>& HARDWARE();

    // Whether `set` (a value of Brim.renderMode) holds `mode`.
    static bool has(int set, const rt::Ref<RenderMode>& mode) { return (set & (1 << mode->index())) != 0; }
};

}  // namespace com::brimlet
