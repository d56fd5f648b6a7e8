/*
 * Implements the Stage setters that do more than store a value. Scale mode and display state are
 * passed on to the platform, but only when a platform exists and this stage is its current one.
 * Frame rate is checked against its range before it is kept.
 */
#include "nme/display/Stage.h"

#include "nme/core/Platform.h"
#include "rt/Error.h"
#include "rt/Numbers.h"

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
    // Setting the same state again returns early, so the platform is not asked to switch full
    // screen for nothing.
    if (v == _displayState) return;
    _displayState = v;
    if (auto* p = core::Platform::instance(); p && p->stage().get() == this)
        p->setFullScreen(v != StageDisplayState::NORMAL);
}

// The negated test also refuses NaN, because every comparison with NaN is false: 0, -5, NaN and
// 1000.5 throw, while 1000 is kept.
void Stage::set_frameRate(double v) {
    // Past a frame a millisecond the loop's clock could not tell frames apart.
    if (!(v > 0 && v <= MAX_FRAME_RATE))
        throw rt::Error("Frame rate " + rt::floatToString(v) +
                        " cannot be served: give frames per second above 0 and at most " +
                        rt::floatToString(MAX_FRAME_RATE));
    _frameRate = v;
}

}  // namespace nme::display
