#pragma once

#include "nme/ui/MultitouchInputMode.h"

namespace nme::ui {

class Multitouch {
public:
    // Whether a touch device is present (the SDL backend asks SDL; headless tests choose).
    static bool supportsTouchEvents();
    static MultitouchInputMode get_inputMode();
    static void set_inputMode(MultitouchInputMode mode);

    // Process-wide state in one struct, so that a reset is one assignment.
    struct State {
        MultitouchInputMode inputMode = MultitouchInputMode::NONE;
    };
    static State state;
};

}  // namespace nme::ui
