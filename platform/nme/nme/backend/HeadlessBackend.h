#pragma once

#include "nme/core/Backend.h"

namespace nme::backend {

// No window, no device: a manual millisecond clock (moved by HeadlessApp::advance), a window
// size that tests set, and a mixer advanced against the clock at 44.1 kHz.
class HeadlessBackend : public core::Backend {
public:
    explicit HeadlessBackend(int width = 640, int height = 480) : _width(width), _height(height) {}

    bool headless() const override { return true; }
    double clockMs() override { return _now; }
    void open(core::Platform& platform, int width, int height, int flags, const std::string& title) override;
    void run(core::Platform&) override {}
    void windowSize(int& width, int& height) const override {
        width = _fullScreen ? _desktopWidth : _width;
        height = _fullScreen ? _desktopHeight : _height;
    }
    void setFullScreen(core::Platform& platform, bool on) override;
    void setCursorVisible(bool visible) override { _cursorVisible = visible; }
    bool supportsTouch() const override { return _touch; }
    void present(display::Stage&) override { ++_framesPresented; }
    bool audioDevice() const override { return false; }
    int audioRate() const override { return 44100; }

    void setNow(double ms) { _now = ms; }
    // The window's size outside full screen (posts the resize as a window would).
    void resizeWindow(core::Platform& platform, int width, int height);
    void setDesktopSize(int width, int height) {
        _desktopWidth = width;
        _desktopHeight = height;
    }
    void setTouchSupported(bool v) { _touch = v; }
    bool cursorVisible() const { return _cursorVisible; }
    bool fullScreen() const { return _fullScreen; }
    const std::string& title() const { return _title; }
    long long framesPresented() const { return _framesPresented; }

private:
    double _now = 0;
    int _width, _height;
    int _desktopWidth = 1920, _desktopHeight = 1080;
    bool _fullScreen = false;
    bool _cursorVisible = true;
    bool _touch = false;
    std::string _title;
    long long _framesPresented = 0;
};

}  // namespace nme::backend
