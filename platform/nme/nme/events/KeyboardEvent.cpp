/*
 * Defines the two keyboard event type names, registers every field and both names with the
 * reflection registry under "nme.events.KeyboardEvent", and implements clone.
 */
#include "nme/events/KeyboardEvent.h"

namespace nme::events {

const std::string KeyboardEvent::KEY_DOWN = "keyDown";
const std::string KeyboardEvent::KEY_UP = "keyUp";

BRIM_REFLECT(KeyboardEvent, "nme.events.KeyboardEvent") {
    r.field("charCode", &KeyboardEvent::charCode)
        .field("keyCode", &KeyboardEvent::keyCode)
        .field("keyLocation", &KeyboardEvent::keyLocation)
        .field("ctrlKey", &KeyboardEvent::ctrlKey)
        .field("altKey", &KeyboardEvent::altKey)
        .field("shiftKey", &KeyboardEvent::shiftKey)
        .staticField("KEY_DOWN", &KeyboardEvent::KEY_DOWN)
        .staticField("KEY_UP", &KeyboardEvent::KEY_UP);
}

rt::Ref<Event> KeyboardEvent::clone() const {
    // Every field goes back through the constructor, so the copy keeps the type, bubbling,
    // cancelability, all three codes and all three modifier flags.
    return rt::make<KeyboardEvent>(type, bubbles, cancelable, charCode, keyCode, keyLocation, ctrlKey, altKey, shiftKey);
}

}  // namespace nme::events
