/*
 * Hide and show pass straight to the platform's cursor visibility, keeping no state here.
 */
#include "nme/ui/Mouse.h"

#include "nme/core/Platform.h"

namespace nme::ui {

void Mouse::hide() { core::Platform::get().setCursorVisible(false); }

void Mouse::show() { core::Platform::get().setCursorVisible(true); }

}  // namespace nme::ui
