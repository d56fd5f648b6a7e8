/*
 * Declares the event for a single touch point. The type, bubbling and cancelability come from
 * Event, and the remaining fields identify the point and its position.
 */
#pragma once

#include "nme/events/Event.h"

namespace nme::events {

// One touch point's change; positions as in MouseEvent.
class TouchEvent : public Event {
    BRIM_CLASS(TouchEvent, Event)
public:
    static const std::string TOUCH_BEGIN;
    static const std::string TOUCH_MOVE;
    static const std::string TOUCH_END;

    // Stage coordinates are not arguments; they start at 0 and are set on the object afterwards,
    // as clone does.
    explicit TouchEvent(std::string type_ = "", bool bubbles_ = true, bool cancelable_ = false, int touchPointID_ = 0,
                        bool isPrimaryTouchPoint_ = false, double localX_ = 0, double localY_ = 0)
        : Event(std::move(type_), bubbles_, cancelable_), touchPointID(touchPointID_),
          isPrimaryTouchPoint(isPrimaryTouchPoint_), localX(localX_), localY(localY_) {}

    int touchPointID;
    bool isPrimaryTouchPoint;
    double localX;
    double localY;
    double stageX = 0;
    double stageY = 0;

    rt::Ref<Event> clone() const override;
};

}  // namespace nme::events
