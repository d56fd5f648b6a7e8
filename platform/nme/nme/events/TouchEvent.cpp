/*
 * Defines the three touch event type names, reflects the touch id, the primary flag and both
 * coordinate pairs, and implements clone.
 */
#include "nme/events/TouchEvent.h"

namespace nme::events {

const std::string TouchEvent::TOUCH_BEGIN = "touchBegin";
const std::string TouchEvent::TOUCH_MOVE = "touchMove";
const std::string TouchEvent::TOUCH_END = "touchEnd";

BRIM_REFLECT(TouchEvent, "nme.events.TouchEvent") {
    r.field("touchPointID", &TouchEvent::touchPointID)
        .field("isPrimaryTouchPoint", &TouchEvent::isPrimaryTouchPoint)
        .field("localX", &TouchEvent::localX)
        .field("localY", &TouchEvent::localY)
        .field("stageX", &TouchEvent::stageX)
        .field("stageY", &TouchEvent::stageY)
        .staticField("TOUCH_BEGIN", &TouchEvent::TOUCH_BEGIN)
        .staticField("TOUCH_MOVE", &TouchEvent::TOUCH_MOVE)
        .staticField("TOUCH_END", &TouchEvent::TOUCH_END);
}

rt::Ref<Event> TouchEvent::clone() const {
    // As in MouseEvent, stage coordinates are not constructor parameters, so they are set on the
    // copy afterwards or it would read 0,0.
    auto e = rt::make<TouchEvent>(type, bubbles, cancelable, touchPointID, isPrimaryTouchPoint, localX, localY);
    e->stageX = stageX;
    e->stageY = stageY;
    return e;
}

}  // namespace nme::events
