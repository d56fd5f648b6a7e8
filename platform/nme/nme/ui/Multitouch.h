#pragma once

#include "nme/ui/MultitouchInputMode.h"
#include "rt/StaticState.h"

namespace nme::ui {

class Multitouch {
public:
    // Whether a touch device is present (the SDL backend asks SDL; headless tests choose).
    static bool supportsTouchEvents();
    static MultitouchInputMode get_inputMode();
    static void set_inputMode(MultitouchInputMode mode);

private:
    // Process-wide state in one struct.
    struct State {
        MultitouchInputMode inputMode = MultitouchInputMode::NONE;
    };
    BRIM_STATE;
};

}  // namespace nme::ui
