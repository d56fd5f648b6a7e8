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

    explicit MouseEvent(std::string type = "", bool bubbles = true, bool cancelable = false, double localX = 0,
                        double localY = 0, bool ctrlKey = false, bool altKey = false, bool shiftKey = false,
                        bool buttonDown = false, int delta = 0)
        : Event(std::move(type), bubbles, cancelable), localX(localX), localY(localY), ctrlKey(ctrlKey),
          altKey(altKey), shiftKey(shiftKey), buttonDown(buttonDown), delta(delta) {}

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
