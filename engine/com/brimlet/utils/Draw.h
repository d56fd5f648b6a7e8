#pragma once
// Debug drawing. Only what the engine core calls exists so far: `resetTarget` before each
// buffer-mode render; the drawing functions come with the graphics work.

#include "rt/Reflect.h"

namespace com::brimlet::utils {

class Draw : public rt::Object {
    BRIM_CLASS(Draw, rt::Object)
public:
    static void resetTarget();
};

}  // namespace com::brimlet::utils
