#pragma once

#include "nme/display/DisplayObject.h"

namespace nme::display {

class InteractiveObject : public DisplayObject {
    BRIM_CLASS(InteractiveObject, DisplayObject)
public:
    InteractiveObject() = default;

    // Whether this object can be the target of mouse events.
    bool get_mouseEnabled() const { return _mouseEnabled; }
    void set_mouseEnabled(bool v) { _mouseEnabled = v; }

private:
    bool _mouseEnabled = true;
};

}  // namespace nme::display
