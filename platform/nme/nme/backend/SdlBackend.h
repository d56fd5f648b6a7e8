#pragma once

#include <memory>

#include "nme/backend/Backend.h"

namespace nme::backend {

// A real window, keyboard, mouse, touch, joysticks and audio device through SDL2. The window
// shows the stage scaled to fit under SHOW_ALL (aspect kept, bars around it), by the cheapest
// path that draws it right (see WindowPresenter); closing it ends the main loop. Without an
// audio device, sound plays silently against the clock.
class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;

    bool headless() const override { return false; }
    double clockMs() override;
    void open(core::Platform& platform, int width, int height, int flags, const std::string& title) override;
    void run(core::Platform& platform) override;
    void windowSize(int& width, int& height) const override;
    void setFullScreen(core::Platform& platform, bool on) override;
    void setCursorVisible(bool visible) override;
    bool supportsTouch() const override;
    void present(display::Stage& stage) override;
    bool audioDevice() const override;
    int audioRate() const override;
    // How frames reach the window: "surface" or "renderer" ("" before the window opens).
    const char* presentPath() const;

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace nme::backend
