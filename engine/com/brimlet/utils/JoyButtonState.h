#pragma once
// The state of one joystick button between two ends of step.

#include "rt/Enum.h"

namespace com::brimlet::utils {

class JoyButtonState : public rt::EnumValue {
    BRIM_CLASS(JoyButtonState, rt::EnumValue)
public:
    // Held.
    static const rt::Ref<JoyButtonState>& BUTTON_ON();
    // Up.
    static const rt::Ref<JoyButtonState>& BUTTON_OFF();
    // Went down since the last end of step.
    static const rt::Ref<JoyButtonState>& BUTTON_PRESSED();
};

}  // namespace com::brimlet::utils
