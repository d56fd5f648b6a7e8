#include "nme/render/StageRenderer.h"

#include "nme/display/BitmapData.h"

namespace nme::render {

void renderStage(nme::display::Stage&, nme::display::BitmapData& target) {
    target.fillRect(target.get_rect(), int(0xFF000000));
}

}  // namespace nme::render
