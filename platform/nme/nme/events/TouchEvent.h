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

    explicit TouchEvent(std::string type = "", bool bubbles = true, bool cancelable = false, int touchPointID = 0,
                        bool isPrimaryTouchPoint = false, double localX = 0, double localY = 0)
        : Event(std::move(type), bubbles, cancelable), touchPointID(touchPointID),
          isPrimaryTouchPoint(isPrimaryTouchPoint), localX(localX), localY(localY) {}

    int touchPointID;
    bool isPrimaryTouchPoint;
    double localX;
    double localY;
    double stageX = 0;
    double stageY = 0;

    rt::Ref<Event> clone() const override;
};

}  // namespace nme::events
