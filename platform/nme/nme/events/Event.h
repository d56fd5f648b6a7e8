#pragma once

#include <string>

#include "rt/Reflect.h"

namespace nme::events {

enum class EventPhase { CAPTURING_PHASE = 1, AT_TARGET = 2, BUBBLING_PHASE = 3 };

class Event : public rt::Object {
    BRIM_CLASS(Event, rt::Object)
public:
    static const std::string ACTIVATE;
    static const std::string ADDED;
    static const std::string ADDED_TO_STAGE;
    static const std::string DEACTIVATE;
    static const std::string ENTER_FRAME;
    static const std::string REMOVED;
    static const std::string REMOVED_FROM_STAGE;
    static const std::string RESIZE;
    static const std::string SOUND_COMPLETE;

    explicit Event(std::string type_ = "", bool bubbles_ = false, bool cancelable_ = false)
        : type(std::move(type_)), bubbles(bubbles_), cancelable(cancelable_) {}

    std::string type;
    bool bubbles;
    bool cancelable;

    // The object the event was dispatched to, and the one whose listeners run now.
    const rt::Ref<rt::Object>& get_target() const { return _target; }
    const rt::Ref<rt::Object>& get_currentTarget() const { return _currentTarget; }
    int get_eventPhase() const { return int(_phase); }
    EventPhase phase() const { return _phase; }

    // Stops the event after the listeners of the current object have run.
    void stopPropagation() { _stop = true; }
    // Stops the event at once, skipping the current object's remaining listeners.
    void stopImmediatePropagation() { _stop = _stopNow = true; }
    void preventDefault() {
        if (cancelable) _defaultPrevented = true;
    }
    bool isDefaultPrevented() const { return _defaultPrevented; }

    virtual rt::Ref<Event> clone() const;
    std::string toString() const override;

    // Dispatch state, set by EventDispatcher.
    void beginDispatch(const rt::Ref<rt::Object>& target);
    void setCurrent(const rt::Ref<rt::Object>& current, EventPhase phase) {
        _currentTarget = current;
        _phase = phase;
    }
    bool propagationStopped() const { return _stop; }
    bool immediateStopped() const { return _stopNow; }
    void endDispatch() { _currentTarget = nullptr; }
    // For an event that nobody kept after its dispatch: makes it a new event of `type_`, so that
    // a sender of many (the pointer's moves) need not make one each time...
    void reuse(const std::string& type_, bool bubbles_, bool cancelable_);
    // ...and lets go of its target while it waits.
    void releaseTarget() { _target = nullptr; }

private:
    rt::Ref<rt::Object> _target;
    rt::Ref<rt::Object> _currentTarget;
    EventPhase _phase = EventPhase::AT_TARGET;
    bool _stop = false;
    bool _stopNow = false;
    bool _defaultPrevented = false;
};

}  // namespace nme::events
