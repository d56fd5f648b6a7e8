#include "nme/ui/Mouse.h"

#include "nme/backend/Platform.h"

namespace nme::ui {

void Mouse::hide() { backend::Platform::get().setCursorVisible(false); }

void Mouse::show() { backend::Platform::get().setCursorVisible(true); }

}  // namespace nme::ui
