#include "com/brimlet/utils/Draw.h"

namespace com::brimlet::utils {

BRIM_REFLECT(Draw, "com.brimlet.utils.Draw") { r.staticMethod("resetTarget", &Draw::resetTarget); }

void Draw::resetTarget() {}

}  // namespace com::brimlet::utils
