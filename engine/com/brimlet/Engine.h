#pragma once
// The running engine: a sprite on the platform's root that owns the main loop. Fixed step: a
// repeating timer feeds an accumulator of real time that is spent in whole steps. Variable step: the
// frame event runs one step of the time since the last frame. One render follows each tick's steps.

#include <vector>

#include "nme/display/Sprite.h"
#include "nme/utils/Timer.h"

namespace nme::events {
class Event;
}

namespace com::brimlet {

class Engine : public nme::display::Sprite {
    BRIM_CLASS(Engine, nme::display::Sprite)
public:
    Engine() = default;
    ~Engine() override;
    void construct(int width = 0, int height = 0, double frameRate = 60, bool fixed = false);

    // The highest frame rate the loop serves: the timer counts whole milliseconds.
    static constexpr double kMaxFrameRate = 1000;

    int tickRate = 4;
    int maxFrameSkip = 5;
    double maxElapsed = 0.0333;
    bool paused = false;

    virtual void checkScene();
    virtual void onTimer();
    virtual void onEnterFrame(const rt::Ref<nme::events::Event>& event);
    virtual void onStage(const rt::Ref<nme::events::Event>& event);
    virtual void resize();
    virtual void setStageProperties();
    virtual void render();
    virtual void update();
    virtual void focusLost() {}
    virtual void focusGained() {}
    virtual void init() {}

    // Stage listeners for the window's focus.
    void onActivate(const rt::Ref<nme::events::Event>& event);
    void onDeactivate(const rt::Ref<nme::events::Event>& event);

private:
    std::vector<int> _frameList;
    int _frameListSum = 0;
    double _frameLast = 0;
    double _systemTime = 0;
    double _gameTime = 0;
    double _renderTime = 0;
    double _updateTime = 0;
    double _prev = 0;
    double _skip = 0;
    double _rate = 0;
    rt::Ref<nme::utils::Timer> _timer;
    double _last = 0;
    double _time = 0;
    double _delta = 0;
};

}  // namespace com::brimlet
