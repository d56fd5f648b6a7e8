#pragma once

#include "nme/events/Event.h"

namespace nme::events {

// `keyCode` is in the Flash numbering (see nme::ui::Keyboard); `charCode` the character typed, if any.
class KeyboardEvent : public Event {
    BRIM_CLASS(KeyboardEvent, Event)
public:
    static const std::string KEY_DOWN;
    static const std::string KEY_UP;

    explicit KeyboardEvent(std::string type = "", bool bubbles = true, bool cancelable = false, int charCode = 0,
                           int keyCode = 0, int keyLocation = 0, bool ctrlKey = false, bool altKey = false,
                           bool shiftKey = false)
        : Event(std::move(type), bubbles, cancelable), charCode(charCode), keyCode(keyCode), keyLocation(keyLocation),
          ctrlKey(ctrlKey), altKey(altKey), shiftKey(shiftKey) {}

    int charCode;
    int keyCode;
    int keyLocation;
    bool ctrlKey;
    bool altKey;
    bool shiftKey;

    rt::Ref<Event> clone() const override;
};

}  // namespace nme::events
