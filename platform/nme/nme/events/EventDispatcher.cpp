#include "nme/events/EventDispatcher.h"

#include <algorithm>
#include <memory>
#include <vector>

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

namespace {

// The argument list a listener is called with: one per depth of dispatches in progress, kept for
// its room, so that calling a listener asks for no memory.
class ListenerArgs {
public:
    explicit ListenerArgs(const rt::Ref<Event>& event) {
        if (depth() == pool().size()) pool().push_back(std::make_unique<rt::Args>());
        _args = pool()[depth()++].get();
        _args->assign(1, rt::Dynamic(event));
    }
    ~ListenerArgs() {
        (*_args)[0] = rt::Dynamic();
        --depth();
    }
    ListenerArgs(const ListenerArgs&) = delete;
    ListenerArgs& operator=(const ListenerArgs&) = delete;
    const rt::Args& get() const { return *_args; }

private:
    static std::vector<std::unique_ptr<rt::Args>>& pool() {
        static thread_local std::vector<std::unique_ptr<rt::Args>> p;
        return p;
    }
    static std::size_t& depth() {
        static thread_local std::size_t d = 0;
        return d;
    }
    rt::Args* _args;
};

}  // namespace

void EventDispatcher::invokeListeners(const rt::Ref<Event>& event, bool capture) {
    // A snapshot: listeners added now wait for the next dispatch; removed ones are flagged. The
    // first few are kept on the stack, so a dispatch asks for no memory.
    constexpr std::size_t NEAR = 8;
    std::shared_ptr<Listener> near[NEAR];
    std::vector<std::shared_ptr<Listener>> far;
    std::size_t count = 0;
    for (const auto& l : _listeners) {
        if (l->type != event->type || l->capture != capture) continue;
        if (count < NEAR)
            near[count] = l;
        else
            far.push_back(l);
        ++count;
    }
    if (count == 0) return;
    rt::Ref<EventDispatcher> self(this);
    const ListenerArgs args(event);
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<Listener>& l = i < NEAR ? near[i] : far[i - NEAR];
        if (l->removed) continue;
        l->fn.call(args.get());
        if (event->immediateStopped()) break;
    }
    // One removed while the dispatch held it (a sound's listener, removed as the sound ends) is
    // kept for the next listener added, as removeEventListener keeps the others.
    if (_spare) return;
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<Listener>& l = i < NEAR ? near[i] : far[i - NEAR];
        if (l->removed && l.use_count() == 1) {
            l->fn = nullptr;
            _spare = std::move(l);
            return;
        }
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
