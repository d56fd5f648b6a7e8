#include "nme/ui/Multitouch.h"

#include "nme/backend/Platform.h"

namespace nme::ui {

namespace {
MultitouchInputMode g_mode = MultitouchInputMode::NONE;
}

bool Multitouch::supportsTouchEvents() { return backend::Platform::get().backend().supportsTouch(); }

MultitouchInputMode Multitouch::get_inputMode() { return g_mode; }

void Multitouch::set_inputMode(MultitouchInputMode mode) { g_mode = mode; }

}  // namespace nme::ui
