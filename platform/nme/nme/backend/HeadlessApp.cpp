/*
 * A test driver for a headless platform whose simulated clock is moved by hand. The constructor
 * resets statics and installs the platform. advance and advanceTo run every deadline in time
 * order. Input methods fill a core::InputEvent and hand it to post. captureFrame renders the stage
 * into a new bitmap.
 */
#include "nme/backend/HeadlessApp.h"

#include <cmath>

#include "nme/display/BitmapData.h"
#include "nme/render/StageRenderer.h"
#include "rt/StaticState.h"

namespace nme::backend {

using core::InputEvent;

// Statics are reset before the platform is built, so the new stage starts from clean state. The
// raw backend pointer is taken before the unique_ptr moves into Platform::reset, so setNow can
// still reach it afterwards.
HeadlessApp::HeadlessApp(int width, int height, double frameRate, int color, std::uint64_t seed) {
    rt::resetStatics();
    auto backend = std::make_unique<HeadlessBackend>(width, height);
    _backend = backend.get();
    _platform = &core::Platform::reset(std::move(backend));
    _platform->seedRandom(seed);
    _platform->stage()->set_color(color);
    _platform->stage()->set_frameRate(frameRate);
    _platform->restartFrames();
}

// Shuts down the platform that the constructor reset.
HeadlessApp::~HeadlessApp() { core::Platform::shutdown(); }

// Relative form: the target is the current time plus ms.
void HeadlessApp::advance(double ms) { advanceTo(now() + ms); }

// Runs each due deadline in order, moving the clock to that deadline rounded up to a whole
// millisecond, then sets the clock to the target and runs what is due there. Example: now 10,
// target 25.7 floors to 25; a timer due at 14.2 runs at 15, and the clock ends at 25.
void HeadlessApp::advanceTo(double target) {
    target = std::floor(target);
    // A target in the past clamps to now, so the clock never moves backwards.
    if (target < now()) target = now();
    // Guards against listeners that post a new event every time one is delivered.
    int sameTime = 0;
    for (;;) {
        double t = now();
        double due = _platform->nextDue(t);
        // The negated comparison also ends the loop when the due time is NaN.
        if (!(due <= target)) break;
        double at = std::max(t, std::ceil(due));
        // After more than 10000 passes with no clock movement, stepping stops early. The final
        // runDue at the target still runs.
        if (at == t && ++sameTime > 10000) break;
        if (at != t) sameTime = 0;
        _backend->setNow(at);
        _platform->runDue(at);
    }
    _backend->setNow(target);
    _platform->runDue(target);
}

void HeadlessApp::keyDown(int keyCode, bool shift, bool ctrl, bool alt, int charCode) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.code = keyCode;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    e.charCode = charCode;
    post(e);
}

void HeadlessApp::keyUp(int keyCode, bool shift, bool ctrl, bool alt) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyUp;
    e.code = keyCode;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    post(e);
}

namespace {
InputEvent at(InputEvent::Kind kind, double x, double y) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}
}  // namespace

void HeadlessApp::mouseMove(double x, double y) {
    _mouseX = x;
    _mouseY = y;
    post(at(InputEvent::Kind::MouseMove, x, y));
}

void HeadlessApp::mouseDown(double x, double y) {
    _mouseX = x;
    _mouseY = y;
    post(at(InputEvent::Kind::MouseDown, x, y));
}

void HeadlessApp::mouseUp(double x, double y) {
    _mouseX = x;
    _mouseY = y;
    post(at(InputEvent::Kind::MouseUp, x, y));
}

// Down and up at one point with no time passing between them.
void HeadlessApp::click(double x, double y) {
    mouseDown(x, y);
    mouseUp(x, y);
}

void HeadlessApp::wheel(int delta) {
    // Uses the position last set by mouseMove, mouseDown or mouseUp; touches do not change it.
    InputEvent e = at(InputEvent::Kind::MouseWheel, _mouseX, _mouseY);
    e.delta = delta;
    post(e);
}

void HeadlessApp::touchBegin(int id, double x, double y) {
    InputEvent e = at(InputEvent::Kind::TouchBegin, x, y);
    e.id = id;
    post(e);
}

void HeadlessApp::touchMove(int id, double x, double y) {
    InputEvent e = at(InputEvent::Kind::TouchMove, x, y);
    e.id = id;
    post(e);
}

void HeadlessApp::touchEnd(int id, double x, double y) {
    InputEvent e = at(InputEvent::Kind::TouchEnd, x, y);
    e.id = id;
    post(e);
}

void HeadlessApp::joyAxis(int device, const std::vector<double>& axes) {
    // Reuses the member event, so only kind, device and axis change; the other fields keep their
    // earlier values.
    _axisEvent.kind = InputEvent::Kind::JoyAxisMove;
    _axisEvent.device = device;
    _axisEvent.axis.assign(axes.begin(), axes.end());
    post(_axisEvent);
}

void HeadlessApp::joyBall(int device, int ball, double dx, double dy) {
    // The ball's motion travels in the event's x and y fields.
    InputEvent e = at(InputEvent::Kind::JoyBallMove, dx, dy);
    e.device = device;
    e.id = ball;
    post(e);
}

void HeadlessApp::joyHat(int device, int hat, int x, int y) {
    InputEvent e = at(InputEvent::Kind::JoyHatMove, x, y);
    e.device = device;
    e.id = hat;
    post(e);
}

void HeadlessApp::joyButton(int device, int button, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::JoyButtonDown : InputEvent::Kind::JoyButtonUp;
    e.device = device;
    e.id = button;
    post(e);
}

// Goes straight to the backend rather than through post.
void HeadlessApp::resizeWindow(int width, int height) { _backend->resizeWindow(*_platform, width, height); }

void HeadlessApp::focus(bool gained) {
    InputEvent e;
    e.kind = gained ? InputEvent::Kind::FocusIn : InputEvent::Kind::FocusOut;
    post(e);
}

rt::Ref<display::BitmapData> HeadlessApp::captureFrame() {
    auto& s = stage();
    // A fresh opaque bitmap of the current stage size, filled with 0xFF000000, on every call.
    auto frame = rt::make<display::BitmapData>(s.get_stageWidth(), s.get_stageHeight(), false, int(0xFF000000));
    render::renderStage(s, *frame);
    return frame;
}

bool HeadlessApp::writeFramePNG(const std::string& path) { return captureFrame()->savePNG(path); }

}  // namespace nme::backend
