#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/events/Event.h"

namespace nme::events {

// Listeners per event type, ordered by priority (higher first), then by registration order.
// Listeners are called with the event as their one argument. Adding a listener already present
// (same type, function and phase) does nothing. A listener removed during a dispatch is not
// called afterwards in that dispatch; one added during a dispatch waits for the next.
class EventDispatcher : public rt::Object {
    BRIM_CLASS(EventDispatcher, rt::Object)
public:
    EventDispatcher() = default;
    ~EventDispatcher() override;

    // useWeakReference is accepted for the callers' sake: bound methods never keep their object alive.
    void addEventListener(const std::string& type, const rt::Function& listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false);
    void removeEventListener(const std::string& type, const rt::Function& listener, bool useCapture = false);
    // Inline for the common case of no listeners at all, which tweens ask about every step.
    bool hasEventListener(const std::string& type) const { return !_listeners.empty() && hasListenerOf(type); }
    bool hasListeners() const { return !_listeners.empty(); }
    // Sends `event` with this object as its target; returns false when its default was prevented.
    virtual bool dispatchEvent(const rt::Ref<Event>& event);

    // Runs this object's listeners of one phase (capture listeners, or target/bubble ones).
    void invokeListeners(const rt::Ref<Event>& event, bool capture);

    // Sends a fresh ENTER_FRAME to every live object listening for it, in the order they first
    // listened: frame events reach display objects whether or not they are on the stage.
    static void broadcastEnterFrame();

private:
    bool hasListenerOf(const std::string& type) const;

    struct Listener {
        std::string type;
        rt::Function fn;
        bool capture;
        int priority;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Listener>> _listeners;
    std::shared_ptr<Listener> _spare;  // the last entry removed, for the next one added
    bool _inFrameList = false;

    // Process-wide state: the objects that listen for ENTER_FRAME, in the order they started to.
    // Those still alive when it goes are out of it: their next ENTER_FRAME listener adds them again.
    struct State {
        std::vector<rt::WeakRef<EventDispatcher>> frameListeners;

        State() = default;
        State(State&&) = default;
        State& operator=(State&&) = default;
        ~State();
    };
    BRIM_STATE;
};

}  // namespace nme::events
