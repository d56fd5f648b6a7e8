#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nme/backend/HeadlessBackend.h"
#include "nme/core/Platform.h"
#include "nme/display/BitmapData.h"

namespace nme::backend {

// A fresh process for one test: every class's state back to its start-up value (rt::resetStatics),
// then a headless platform with a stage of width × height, a manual clock at 0 and a seeded
// random. Lib::create keeps this platform (it sizes the stage, calls back and returns), so the
// real start-up code runs unchanged. Another reset while it lives would drop its platform: set
// up anything else after it.
//
// Input goes through the same queue as a window's events and is delivered by the next
// advance (advance(0) delivers at once). Positions are window pixels, which equal stage
// pixels unless a SHOW_ALL stage is letterboxed in a resized window.
//
//   nme::backend::HeadlessApp app(800, 600);
//   auto timer = rt::make<nme::utils::Timer>(4.0);
//   timer->run = rt::Function::of([&](const rt::Args&) { times.push_back(nme::Lib::getTimer()); return rt::Dynamic(); });
//   app.advance(10);  // times == {4, 8}
class HeadlessApp {
public:
    explicit HeadlessApp(int width = 640, int height = 480, double frameRate = 60, int color = 0xFFFFFF,
                         std::uint64_t seed = 1);
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    core::Platform& platform() { return *_platform; }
    HeadlessBackend& backend() { return *_backend; }
    display::Stage& stage() { return *_platform->stage(); }

    double now() const { return _backend->clockMs(); }
    // Moves the clock on by whole milliseconds, running every timer, frame and sound end at
    // its own time in order.
    void advance(double ms);
    void advanceTo(double ms);

    void keyDown(int keyCode, bool shift = false, bool ctrl = false, bool alt = false, int charCode = 0);
    void keyUp(int keyCode, bool shift = false, bool ctrl = false, bool alt = false);
    void mouseMove(double x, double y);
    void mouseDown(double x, double y);
    void mouseUp(double x, double y);
    // Down and up at one point: MOUSE_DOWN, MOUSE_UP and CLICK.
    void click(double x, double y);
    void wheel(int delta);
    void touchBegin(int id, double x, double y);
    void touchMove(int id, double x, double y);
    void touchEnd(int id, double x, double y);
    void joyAxis(int device, const std::vector<double>& axes);
    void joyBall(int device, int ball, double dx, double dy);
    void joyHat(int device, int hat, int x, int y);
    void joyButton(int device, int button, bool down);
    void resizeWindow(int width, int height);
    void focus(bool gained);

    void seedRandom(std::uint64_t seed) { _platform->seedRandom(seed); }
    bool exitRequested() const { return _platform->exitRequested(); }

    // The stage composited as a window would show it (stage-sized, opaque).
    rt::Ref<display::BitmapData> captureFrame();
    bool writeFramePNG(const std::string& path);

private:
    void post(const core::InputEvent& e) { _platform->post(e); }

    core::Platform* _platform;
    core::InputEvent _axisEvent;  // kept, so that moving axes reuse the room of their list
    HeadlessBackend* _backend;
    double _mouseX = 0, _mouseY = 0;
};

}  // namespace nme::backend
