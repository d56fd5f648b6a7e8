/*
 * Forwards stage rendering unchanged to Compositor::renderStage, which does the work.
 */
#include "nme/render/StageRenderer.h"

#include "nme/render/Compositor.h"

namespace nme::render {

void renderStage(nme::display::Stage& stage, nme::display::BitmapData& target) {
    Compositor::renderStage(stage, target);
}

}  // namespace nme::render
