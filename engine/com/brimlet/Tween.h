#pragma once
// A timed process: counts steps (fixed step) or seconds toward its duration, eases its progress and
// reports start, update and finish as events.

#include <cstdint>

#include "com/brimlet/TweenType.h"
#include "nme/events/EventDispatcher.h"

namespace com::brimlet {

class Tweener;

class Tween : public nme::events::EventDispatcher {
    BRIM_CLASS(Tween, nme::events::EventDispatcher)
public:
    Tween() = default;
    void construct(double duration, const rt::Ref<TweenType>& type = nullptr, const rt::Function& complete = nullptr,
                   const rt::Function& ease = nullptr);

    bool active = false;

    virtual double get_scale() const { return _t; }
    virtual double set_percent(double value);
    virtual double get_percent() const { return _time / _target; }
    virtual void cancel();
    virtual void finish();
    virtual void start();
    virtual void update();

protected:
    // Inline, as they run in every step of every tween.
    void dispatchTweenEvent(const std::string& type) {
        // No listener, nothing to see: skip making the event.
        if (hasEventListener(type)) dispatchNow(type);
    }
    double eased(double t) const { return _ease && t > 0 && t < 1 ? _ease.callFloat(t) : t; }
    // A property's value read by name as a tween's start: a number as it is, null as 0; raises
    // "The property "<name>" is not numeric." for anything else.
    static double numericStart(const rt::Dynamic& value, const std::string& name);
    // `duration` when a run of it can end; raises "Tween duration must be a finite number, not <d>"
    // for NaN and the infinities, which would keep the tween running for ever.
    static double runLength(double duration);
    // After the tween has joined or left a tweener (see parent()), or with `destroyed` while the
    // tweener it sits in is being destroyed: for tweens that link to their object by pointer.
    virtual void parentChanged(bool destroyed) { (void)destroyed; }
    // A run of duration 0 ends as it starts: its effect is the one its last update would have had.
    virtual void applyEnd() {}
    Tweener* parent() const noexcept { return _parent; }

    bool _finish = false;
    double _target = 0;
    double _time = 0;
    double _t = 0;
    rt::Function _ease;
    rt::Ref<TweenType> _type;

private:
    void dispatchNow(const std::string& type);

    // The tweener keeps its list in the links.
    friend class Tweener;

    // Links of the owning tweener's list; `_prev` and `_parent` point back and do not own.
    rt::Ref<Tween> _next;
    Tween* _prev = nullptr;
    Tweener* _parent = nullptr;
    // The number of the tweener's walk that ran this tween last (see Tweener::updateTweens).
    std::uint64_t _walk = 0;
    // The last event sent, sent again when no listener kept it.
    rt::Ref<nme::events::Event> _event;
};

}  // namespace com::brimlet
