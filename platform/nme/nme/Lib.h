#pragma once

#include <functional>
#include <string>

#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"

namespace nme::display {
class BitmapData;
}

namespace nme {

// The application: window, stage, clock and main loop.
//
// Which backend runs is settled once, when the platform is first used: the SDL window, unless a
// test installed a headless platform before (see backend/HeadlessApp.h).
class Lib {
public:
    static constexpr int FULLSCREEN = 0x0001;
    static constexpr int BORDERLESS = 0x0002;
    static constexpr int RESIZABLE = 0x0004;
    static constexpr int HARDWARE = 0x0008;
    static constexpr int VSYNC = 0x0010;

    // Recorded only.
    static void setPackage(const std::string& company, const std::string& file, const std::string& package,
                           const std::string& version);

    // Opens the window (or the headless stage) of width × height, calls `onCreated`, then runs
    // the main loop until System::exit or the window closes. Headless, it returns right after
    // the callback: the test drives the clock. Errors raised by callbacks leave through here,
    // and a frame rate the loop cannot serve is refused before the window opens (see
    // Stage::set_frameRate).
    static void create(const std::function<void()>& onCreated, int width, int height, double frameRate = 60,
                       int color = 0xFFFFFF, int flags = 0, const std::string& title = "",
                       const rt::Ref<display::BitmapData>& icon = nullptr);

    // The root display object the application adds itself to (a child of the stage).
    static const rt::Ref<display::Sprite>& current();
    static const rt::Ref<display::Stage>& stage();

    // Whole milliseconds since start-up: monotonic, 64-bit, never wraps.
    static double getTimer();
    // Seconds since start-up with sub-millisecond precision, on the same clock.
    static double stamp();
    // Uniform in [0, 1).
    static double random();
};

}  // namespace nme
