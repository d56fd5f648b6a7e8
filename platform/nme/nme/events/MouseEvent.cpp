/*
 * Defines the five mouse event type names, exposes the position, modifier, button and wheel fields
 * and those names through reflection, and implements clone.
 */
#include "nme/events/MouseEvent.h"

namespace nme::events {

const std::string MouseEvent::CLICK = "click";
const std::string MouseEvent::MOUSE_DOWN = "mouseDown";
const std::string MouseEvent::MOUSE_MOVE = "mouseMove";
const std::string MouseEvent::MOUSE_UP = "mouseUp";
const std::string MouseEvent::MOUSE_WHEEL = "mouseWheel";

BRIM_REFLECT(MouseEvent, "nme.events.MouseEvent") {
    r.field("localX", &MouseEvent::localX)
        .field("localY", &MouseEvent::localY)
        .field("stageX", &MouseEvent::stageX)
        .field("stageY", &MouseEvent::stageY)
        .field("ctrlKey", &MouseEvent::ctrlKey)
        .field("altKey", &MouseEvent::altKey)
        .field("shiftKey", &MouseEvent::shiftKey)
        .field("buttonDown", &MouseEvent::buttonDown)
        .field("delta", &MouseEvent::delta)
        .staticField("CLICK", &MouseEvent::CLICK)
        .staticField("MOUSE_DOWN", &MouseEvent::MOUSE_DOWN)
        .staticField("MOUSE_MOVE", &MouseEvent::MOUSE_MOVE)
        .staticField("MOUSE_UP", &MouseEvent::MOUSE_UP)
        .staticField("MOUSE_WHEEL", &MouseEvent::MOUSE_WHEEL);
}

rt::Ref<Event> MouseEvent::clone() const {
    // The constructor has no stage-coordinate parameters, so stageX and stageY are copied after
    // construction; without these two lines a clone would report a stage position of 0,0.
    auto e = rt::make<MouseEvent>(type, bubbles, cancelable, localX, localY, ctrlKey, altKey, shiftKey, buttonDown, delta);
    e->stageX = stageX;
    e->stageY = stageY;
    return e;
}

}  // namespace nme::events
