#pragma once

#include <memory>
#include <string>

namespace nme::display {
class Stage;
}

namespace nme::core {

class Platform;

// What differs between a real window and a test run: the one interface the core calls. The
// platform above it (stage, timers, events, sound channels) is the same code for every backend,
// and the core names none of them: which one a program gets is chosen where it starts (see
// Platform::chooseBackend).
class Backend {
public:
    virtual ~Backend() = default;

    virtual bool headless() const = 0;
    // Milliseconds since the backend started, monotonic, fractional allowed.
    virtual double clockMs() = 0;
    // Opens the window (or its stand-in) of this size.
    virtual void open(Platform& platform, int width, int height, int flags, const std::string& title) = 0;
    // Runs the main loop until an exit is asked for; a headless backend returns at once.
    virtual void run(Platform& platform) = 0;
    // The size of the window's drawable area.
    virtual void windowSize(int& width, int& height) const = 0;
    // Full screen covers the desktop. The window's size changes at once (the platform reads it).
    virtual void setFullScreen(Platform& platform, bool on) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    virtual bool supportsTouch() const = 0;
    // Shows the current stage (called after each frame).
    virtual void present(display::Stage& stage) = 0;
    // True when an audio device pulls the mixer; otherwise the platform advances it by the clock.
    virtual bool audioDevice() const = 0;
    // The output rate the mixer mixes for.
    virtual int audioRate() const = 0;
};

// Makes the backend of a platform first used with none installed.
using BackendFactory = std::unique_ptr<Backend> (*)();

}  // namespace nme::core
