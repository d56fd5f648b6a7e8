#pragma once

#include "nme/events/Event.h"

namespace nme::events {

// Positions: `localX`/`localY` in the target's coordinates, `stageX`/`stageY` in stage pixels.
// `delta` is the wheel's movement in notches, positive away from the user.
class MouseEvent : public Event {
    BRIM_CLASS(MouseEvent, Event)
public:
    static const std::string CLICK;
    static const std::string MOUSE_DOWN;
    static const std::string MOUSE_MOVE;
    static const std::string MOUSE_UP;
    static const std::string MOUSE_WHEEL;

    explicit MouseEvent(std::string type_ = "", bool bubbles_ = true, bool cancelable_ = false, double localX_ = 0,
                        double localY_ = 0, bool ctrlKey_ = false, bool altKey_ = false, bool shiftKey_ = false,
                        bool buttonDown_ = false, int delta_ = 0)
        : Event(std::move(type_), bubbles_, cancelable_), localX(localX_), localY(localY_), ctrlKey(ctrlKey_),
          altKey(altKey_), shiftKey(shiftKey_), buttonDown(buttonDown_), delta(delta_) {}

    double localX;
    double localY;
    double stageX = 0;
    double stageY = 0;
    bool ctrlKey;
    bool altKey;
    bool shiftKey;
    bool buttonDown;
    int delta;

    rt::Ref<Event> clone() const override;
};

}  // namespace nme::events
