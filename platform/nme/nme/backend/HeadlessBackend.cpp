/*
 * Keeps the window's title, size and full-screen flag as plain fields, and posts a test's resize
 * as a real window would.
 */
#include "nme/backend/HeadlessBackend.h"

#include "nme/core/Platform.h"

namespace nme::backend {

void HeadlessBackend::open(core::Platform&, int width, int height, int, const std::string& title) {
    _width = width;
    _height = height;
    _title = title;
}

void HeadlessBackend::setFullScreen(core::Platform&, bool on) { _fullScreen = on; }

void HeadlessBackend::resizeWindow(core::Platform& platform, int width, int height) {
    _width = width;
    _height = height;
    core::InputEvent e;
    e.kind = core::InputEvent::Kind::WindowResize;
    // The size is read back through windowSize, so in full screen the event carries the desktop
    // size.
    windowSize(e.width, e.height);
    platform.post(e);
}

}  // namespace nme::backend
