#pragma once

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/StageAlign.h"
#include "nme/display/StageDisplayState.h"
#include "nme/display/StageQuality.h"
#include "nme/display/StageScaleMode.h"

namespace nme::display {

// The root of the display list. There is one, made by the platform (see nme::Lib).
class Stage : public DisplayObjectContainer {
    BRIM_CLASS(Stage, DisplayObjectContainer)
private:
    // Process-wide state in one struct; the static name below refers into it.
    struct State {
        rt::Function shouldRotateInterface;
    };
    BRIM_STATE;

public:
    Stage() = default;
    ~Stage() override;

    // Asked whether the interface may rotate to an orientation (an Int); null means yes.
    // A desktop window never rotates, so nothing asks it there.
    static inline rt::Function& shouldRotateInterface = state.shouldRotateInterface;

    StageAlign get_align() const { return _align; }
    void set_align(StageAlign v) { _align = v; }
    StageScaleMode get_scaleMode() const { return _scaleMode; }
    void set_scaleMode(StageScaleMode v);
    StageDisplayState get_displayState() const { return _displayState; }
    void set_displayState(StageDisplayState v);
    StageQuality get_quality() const { return _quality; }
    void set_quality(StageQuality v) { _quality = v; }
    // Frames per second of ENTER_FRAME and of presentation. A rate the main loop cannot serve
    // (not a number, 0 or less, above MAX_FRAME_RATE) is refused with an error and the rate stays.
    static constexpr double MAX_FRAME_RATE = 1000;
    double get_frameRate() const { return _frameRate; }
    void set_frameRate(double v);
    // 0xRRGGBB behind everything.
    int get_color() const { return _color; }
    void set_color(int v) { _color = v & 0xFFFFFF; }

    int get_stageWidth() const { return _stageWidth; }
    int get_stageHeight() const { return _stageHeight; }
    // The mouse in stage pixels, as of the last mouse event.
    double get_mouseX() const { return _mouseX; }
    double get_mouseY() const { return _mouseY; }

    // The stage is its own stage; it has no transform of its own.
    bool hitTestContent(double, double) const override { return true; }

    // Platform side: sizes and mouse as the backend sees them.
    void setStageSize(int width, int height) {
        _stageWidth = width;
        _stageHeight = height;
    }
    void setMouse(double x, double y) {
        _mouseX = x;
        _mouseY = y;
    }

private:
    StageAlign _align = StageAlign::TOP_LEFT;
    StageScaleMode _scaleMode = StageScaleMode::NO_SCALE;
    StageDisplayState _displayState = StageDisplayState::NORMAL;
    StageQuality _quality = StageQuality::HIGH;
    double _frameRate = 60;
    int _color = 0xFFFFFF;
    int _stageWidth = 0, _stageHeight = 0;
    double _mouseX = 0, _mouseY = 0;
};

}  // namespace nme::display
