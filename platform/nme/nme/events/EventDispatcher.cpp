#include "nme/events/EventDispatcher.h"

#include <algorithm>

namespace nme::events {

BRIM_REFLECT(EventDispatcher, "nme.events.EventDispatcher") {
    r.method("addEventListener", &EventDispatcher::addEventListener, {false, 0, false})
        .method("removeEventListener", &EventDispatcher::removeEventListener, {false})
        .method("hasEventListener", &EventDispatcher::hasEventListener)
        .method("dispatchEvent", &EventDispatcher::dispatchEvent)
        .constructor<>();
}

BRIM_STATE_START(EventDispatcher, 100) { return {}; }

EventDispatcher::State::~State() {
    for (const auto& d : frameListeners)
        if (EventDispatcher* live = d.get()) live->_inFrameList = false;
}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addEventListener(const std::string& type, const rt::Function& listener, bool useCapture,
                                       int priority, bool) {
    if (!listener) return;
    for (const auto& l : _listeners)
        if (!l->removed && l->type == type && l->capture == useCapture && l->fn == listener) return;
    std::shared_ptr<Listener> entry;
    if (!_spare) {
        entry = std::make_shared<Listener>(Listener{type, listener, useCapture, priority});
    } else {
        entry = std::move(_spare);
        entry->type = type;
        entry->fn = listener;
        entry->capture = useCapture;
        entry->priority = priority;
        entry->removed = false;
    }
    // After every listener of the same or higher priority.
    auto at = std::find_if(_listeners.begin(), _listeners.end(),
                           [&](const std::shared_ptr<Listener>& l) { return l->priority < priority; });
    _listeners.insert(at, std::move(entry));
    if (type == Event::ENTER_FRAME && !_inFrameList) {
        _inFrameList = true;
        state.frameListeners.emplace_back(this);
    }
}

void EventDispatcher::removeEventListener(const std::string& type, const rt::Function& listener, bool useCapture) {
    for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
        auto& l = **it;
        if (!l.removed && l.type == type && l.capture == useCapture && l.fn == listener) {
            l.removed = true;
            // Kept for the next listener added, unless a dispatch under way still holds it: a
            // sound's channel gains and loses one at every play.
            if (it->use_count() == 1 && !_spare) {
                l.fn = nullptr;
                _spare = std::move(*it);
            }
            _listeners.erase(it);
            return;
        }
    }
}

bool EventDispatcher::hasListenerOf(const std::string& type) const {
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [&](const std::shared_ptr<Listener>& l) { return l->type == type; });
}

bool EventDispatcher::dispatchEvent(const rt::Ref<Event>& event) {
    if (!event) return false;
    rt::Ref<EventDispatcher> self(this);  // listeners may drop the last other reference
    event->beginDispatch(self);
    event->setCurrent(self, EventPhase::AT_TARGET);
    invokeListeners(event, false);
    event->endDispatch();
    return !event->isDefaultPrevented();
}

void EventDispatcher::invokeListeners(const rt::Ref<Event>& event, bool capture) {
    // A snapshot: listeners added now wait for the next dispatch; removed ones are flagged.
    std::vector<std::shared_ptr<Listener>> snapshot;
    for (const auto& l : _listeners)
        if (l->type == event->type && l->capture == capture) snapshot.push_back(l);
    if (snapshot.empty()) return;
    rt::Ref<EventDispatcher> self(this);
    rt::Dynamic arg(event);
    for (const auto& l : snapshot) {
        if (l->removed) continue;
        l->fn.call(rt::Args{arg});
        if (event->immediateStopped()) break;
    }
}

void EventDispatcher::broadcastEnterFrame() {
    auto& list = state.frameListeners;
    // Forget objects that are gone or no longer listen.
    std::vector<rt::Ref<EventDispatcher>> live;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        EventDispatcher* d = list[i].get();
        if (d && d->hasEventListener(Event::ENTER_FRAME)) {
            live.emplace_back(d);
            if (kept != i) list[kept] = list[i];
            ++kept;
        } else if (d) {
            d->_inFrameList = false;
        }
    }
    list.resize(kept);
    for (const auto& d : live) d->dispatchEvent(rt::make<Event>(Event::ENTER_FRAME));
}

}  // namespace nme::events
