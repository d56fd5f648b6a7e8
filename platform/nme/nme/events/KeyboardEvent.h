/*
 * Declares the keyboard event. The Event base carries the type, bubbling and cancelability, and
 * this class adds the key codes and modifier flags that listeners read; clone, defined beside it,
 * rebuilds an event from those values.
 */
#pragma once

#include "nme/events/Event.h"

namespace nme::events {

// `keyCode` is in the Flash numbering (see nme::ui::Keyboard); `charCode` the character typed, if any.
class KeyboardEvent : public Event {
    BRIM_CLASS(KeyboardEvent, Event)
public:
    // Event type names, defined as "keyDown" and "keyUp"; compare an event's type against these.
    static const std::string KEY_DOWN;
    static const std::string KEY_UP;

    // Every argument has a default, so the event can be built with no arguments; bubbles then
    // defaults to true and cancelable to false.
    explicit KeyboardEvent(std::string type_ = "", bool bubbles_ = true, bool cancelable_ = false, int charCode_ = 0,
                           int keyCode_ = 0, int keyLocation_ = 0, bool ctrlKey_ = false, bool altKey_ = false,
                           bool shiftKey_ = false)
        : Event(std::move(type_), bubbles_, cancelable_), charCode(charCode_), keyCode(keyCode_), keyLocation(keyLocation_),
          ctrlKey(ctrlKey_), altKey(altKey_), shiftKey(shiftKey_) {}

    int charCode;
    int keyCode;
    int keyLocation;
    bool ctrlKey;
    bool altKey;
    bool shiftKey;

    rt::Ref<Event> clone() const override;
};

}  // namespace nme::events
