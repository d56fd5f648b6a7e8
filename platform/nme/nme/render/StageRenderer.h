#pragma once

namespace nme::display {
class Stage;
class BitmapData;
}  // namespace nme::display

namespace nme::render {

// Composites the stage's display list into `target` (stage-sized, opaque), after filling it
// with the stage colour.
void renderStage(nme::display::Stage& stage, nme::display::BitmapData& target);

}  // namespace nme::render
