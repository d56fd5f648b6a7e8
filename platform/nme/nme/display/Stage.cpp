#include "nme/display/Stage.h"

#include <cmath>

#include "nme/core/Platform.h"

namespace nme::display {

BRIM_REFLECT(Stage, "nme.display.Stage") {
    r.property("stageWidth", &Stage::get_stageWidth)
        .property("stageHeight", &Stage::get_stageHeight)
        .property("frameRate", &Stage::get_frameRate, &Stage::set_frameRate)
        .property("color", &Stage::get_color, &Stage::set_color)
        .staticField("shouldRotateInterface", &Stage::shouldRotateInterface);
}

BRIM_STATE_START(Stage, 100) { return {}; }

Stage::~Stage() = default;

void Stage::set_scaleMode(StageScaleMode v) {
    _scaleMode = v;
    if (auto* p = core::Platform::instance(); p && p->stage().get() == this) p->updateStageSize();
}

void Stage::set_displayState(StageDisplayState v) {
    if (v == _displayState) return;
    _displayState = v;
    if (auto* p = core::Platform::instance(); p && p->stage().get() == this)
        p->setFullScreen(v != StageDisplayState::NORMAL);
}

void Stage::set_frameRate(double v) {
    if (std::isfinite(v) && v > 0) _frameRate = v;
}

}  // namespace nme::display
