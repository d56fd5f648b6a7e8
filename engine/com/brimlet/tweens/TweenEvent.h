#pragma once
// The events a tween dispatches: "start", "update" and "finish".

#include "nme/events/Event.h"

namespace com::brimlet::tweens {

class TweenEvent : public nme::events::Event {
    BRIM_CLASS(TweenEvent, nme::events::Event)
public:
    static const std::string START;
    static const std::string UPDATE;
    static const std::string FINISH;

    explicit TweenEvent(std::string eventType = "", bool bubbling = false, bool canCancel = false)
        : Event(std::move(eventType), bubbling, canCancel) {}
};

}  // namespace com::brimlet::tweens
