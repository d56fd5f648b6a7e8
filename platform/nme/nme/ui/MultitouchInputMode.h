/*
 * The input modes Multitouch can be set to; NONE is its default.
 */
#pragma once

namespace nme::ui {

enum class MultitouchInputMode { NONE, TOUCH_POINT, GESTURE };

}  // namespace nme::ui
