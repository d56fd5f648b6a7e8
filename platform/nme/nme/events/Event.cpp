/*
 * Defines the event type names and reflects Event's fields, dispatch accessors and propagation
 * controls, with a constructor whose bubbles and cancelable default to false. It also holds the
 * bookkeeping that EventDispatcher drives: beginDispatch sets the target and clears the stop
 * flags, and reuse resets every field so that one object can carry a new event.
 */
#include "nme/events/Event.h"

namespace nme::events {

const std::string Event::ACTIVATE = "activate";
const std::string Event::ADDED = "added";
const std::string Event::ADDED_TO_STAGE = "addedToStage";
const std::string Event::DEACTIVATE = "deactivate";
const std::string Event::ENTER_FRAME = "enterFrame";
const std::string Event::REMOVED = "removed";
const std::string Event::REMOVED_FROM_STAGE = "removedFromStage";
const std::string Event::RESIZE = "resize";
const std::string Event::SOUND_COMPLETE = "soundComplete";

BRIM_REFLECT(Event, "nme.events.Event") {
    r.field("type", &Event::type)
        .field("bubbles", &Event::bubbles)
        .field("cancelable", &Event::cancelable)
        .property("target", &Event::get_target)
        .property("currentTarget", &Event::get_currentTarget)
        .property("eventPhase", &Event::get_eventPhase)
        .method("stopPropagation", &Event::stopPropagation)
        .method("stopImmediatePropagation", &Event::stopImmediatePropagation)
        .method("preventDefault", &Event::preventDefault)
        .method("isDefaultPrevented", &Event::isDefaultPrevented)
        .method("clone", &Event::clone)
        .staticField("ACTIVATE", &Event::ACTIVATE)
        .staticField("ADDED", &Event::ADDED)
        .staticField("ADDED_TO_STAGE", &Event::ADDED_TO_STAGE)
        .staticField("DEACTIVATE", &Event::DEACTIVATE)
        .staticField("ENTER_FRAME", &Event::ENTER_FRAME)
        .staticField("REMOVED", &Event::REMOVED)
        .staticField("REMOVED_FROM_STAGE", &Event::REMOVED_FROM_STAGE)
        .staticField("RESIZE", &Event::RESIZE)
        .staticField("SOUND_COMPLETE", &Event::SOUND_COMPLETE)
        .constructor<std::string, bool, bool>({false, false});
}

// The copy carries only type, bubbles and cancelable; its target, phase and stop and prevent flags
// start fresh.
rt::Ref<Event> Event::clone() const { return rt::make<Event>(type, bubbles, cancelable); }

std::string Event::toString() const {
    // For example, type "click" with bubbles true and cancelable false gives [Event type="click"
    // bubbles=true cancelable=false].
    return "[Event type=\"" + type + "\" bubbles=" + (bubbles ? "true" : "false") +
           " cancelable=" + (cancelable ? "true" : "false") + "]";
}

void Event::reuse(const std::string& type_, bool bubbles_, bool cancelable_) {
    type = type_;
    bubbles = bubbles_;
    cancelable = cancelable_;
    _target = _currentTarget = nullptr;
    // The phase goes back to AT_TARGET, the value a newly built event has.
    _phase = EventPhase::AT_TARGET;
    _stop = _stopNow = _defaultPrevented = false;
}

void Event::beginDispatch(const rt::Ref<rt::Object>& target) {
    _target = target;
    // The default-prevented flag is not touched here; only reuse clears it.
    _currentTarget = nullptr;
    _stop = _stopNow = false;
}

}  // namespace nme::events
