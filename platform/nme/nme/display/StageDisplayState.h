#pragma once

namespace nme::display {

// FULL_SCREEN (and its interactive form) make the window cover the desktop.
enum class StageDisplayState { NORMAL, FULL_SCREEN, FULL_SCREEN_INTERACTIVE };

}  // namespace nme::display
