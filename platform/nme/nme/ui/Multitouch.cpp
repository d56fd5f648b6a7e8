/*
 * Touch support is asked of the platform backend on each call; the input mode lives only in this
 * class's process-wide state.
 */
#include "nme/ui/Multitouch.h"

#include "nme/core/Platform.h"

namespace nme::ui {

// The state starts default-built, so the mode begins as NONE.
BRIM_STATE_START(Multitouch, 100) { return {}; }

bool Multitouch::supportsTouchEvents() { return core::Platform::get().backend().supportsTouch(); }

MultitouchInputMode Multitouch::get_inputMode() { return state.inputMode; }

void Multitouch::set_inputMode(MultitouchInputMode mode) { state.inputMode = mode; }

}  // namespace nme::ui
