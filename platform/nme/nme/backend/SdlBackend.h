#pragma once

#include <memory>

#include "nme/core/Backend.h"

namespace nme::backend {

// A real window, keyboard, mouse, touch, joysticks and audio device through SDL2. The window
// shows the stage scaled to fit under SHOW_ALL (aspect kept, bars around it), by the cheapest
// path that draws it right (see WindowPresenter); closing it ends the main loop. Without an
// audio device, sound plays silently against the clock.
//
// The main loop sleeps until a frame, a timer or a sound's end is due, and reads the window's
// events once a frame (and at least every 50 ms at low frame rates): a wake for a timer alone
// costs no trip to the display server.
class SdlBackend : public core::Backend {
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
    // How often the loop has read the window's events since the window opened.
    long long pumps() const;

    static std::unique_ptr<core::Backend> make();

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace nme::backend
