/*
 * Registers JoyButtonState's three values with reflection and gives each one an accessor. Each
 * accessor asks rt::enumValue for its value by index (0 ON, 1 OFF, 2 PRESSED) and by name. A
 * static initializer, given 50, calls all three accessors once at start-up.
 */
#include "com/brimlet/utils/JoyButtonState.h"

namespace com::brimlet::utils {

BRIM_REFLECT(JoyButtonState, "com.brimlet.utils.JoyButtonState") {
    r.enumValue("BUTTON_ON", &JoyButtonState::BUTTON_ON)
        .enumValue("BUTTON_OFF", &JoyButtonState::BUTTON_OFF)
        .enumValue("BUTTON_PRESSED", &JoyButtonState::BUTTON_PRESSED);
}

const rt::Ref<JoyButtonState>& JoyButtonState::BUTTON_ON() { return rt::enumValue<JoyButtonState>(0, "BUTTON_ON"); }
const rt::Ref<JoyButtonState>& JoyButtonState::BUTTON_OFF() { return rt::enumValue<JoyButtonState>(1, "BUTTON_OFF"); }
const rt::Ref<JoyButtonState>& JoyButtonState::BUTTON_PRESSED() {
    return rt::enumValue<JoyButtonState>(2, "BUTTON_PRESSED");
}

BRIM_STATIC_INIT(JoyButtonState, 50) {
    JoyButtonState::BUTTON_ON();
    JoyButtonState::BUTTON_OFF();
    JoyButtonState::BUTTON_PRESSED();
}

}  // namespace com::brimlet::utils
