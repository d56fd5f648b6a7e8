#pragma once

namespace nme::ui {

class Mouse {
public:
    // The system pointer over the window.
    static void hide();
    static void show();
};

}  // namespace nme::ui
