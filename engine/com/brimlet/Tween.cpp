#include "com/brimlet/Tween.h"

#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Tweener.h"
#include "com/brimlet/tweens/TweenEvent.h"
#include "rt/Numbers.h"

namespace com::brimlet {

using tweens::TweenEvent;

BRIM_REFLECT(Tween, "com.brimlet.Tween") {
    r.field("_next", &Tween::_next, rt::readOnly)
        .field("_prev", &Tween::_prev)
        .field("_parent", &Tween::_parent)
        .field("_finish", &Tween::_finish)
        .field("_target", &Tween::_target, rt::checked([](Tween&, const double& v) { runLength(v); }))
        .field("_time", &Tween::_time, rt::checked([](Tween&, const double& v) {
            // A NaN time never reaches the end.
            if (std::isnan(v)) throw rt::Error("Tween time must be a number, not nan");
        }))
        .field("_t", &Tween::_t)
        .field("_ease", &Tween::_ease)
        .field("_type", &Tween::_type)
        .property("scale", &Tween::get_scale)
        .property("percent", &Tween::get_percent, &Tween::set_percent)
        .field("active", &Tween::active)
        .method("cancel", &Tween::cancel)
        .method("finish", &Tween::finish)
        .method("start", &Tween::start)
        .method("update", &Tween::update)
        .constructor<double, rt::Ref<TweenType>, rt::Function, rt::Function>({rt::Dynamic(), rt::Dynamic(), rt::Dynamic()});
}

void Tween::construct(double duration, const rt::Ref<TweenType>& type, const rt::Function& complete,
                      const rt::Function& ease) {
    _target = runLength(duration);
    _type = type ? type : TweenType::Persist();
    _ease = ease;
    _t = 0;
    if (complete) {
        addEventListener(TweenEvent::FINISH, complete);
        // Made with the tween, so that a one-shot tween's only end, in a step, makes nothing.
        if (!_event) _event = rt::make<TweenEvent>(TweenEvent::FINISH);
    }
}


double Tween::runLength(double duration) {
    if (!std::isfinite(duration))
        throw rt::Error("Tween duration must be a finite number, not " + rt::floatToString(duration));
    return duration;
}

double Tween::set_percent(double value) {
    // A NaN time would never reach the end.
    if (std::isnan(value)) throw rt::Error("Tween percent must be a number, not nan");
    _time = _target * value;
    return _time / _target;
}

void Tween::cancel() {
    active = false;
    if (_parent) _parent->removeTween(rt::Ref<Tween>(this));
}

void Tween::start() {
    runLength(_target);
    _time = 0;
    if (_target == 0) {
        // No update will ever run: the tween ends here, on its end values, and a one-shot tween
        // leaves its tweener as at any end.
        active = false;
        rt::Ref<Tween> self(this);
        applyEnd();
        if (_type == TweenType::OneShot() && _parent) _parent->removeTween(self);
        dispatchTweenEvent(TweenEvent::FINISH);
    } else {
        active = true;
        dispatchTweenEvent(TweenEvent::START);
    }
}

double Tween::numericStart(const rt::Dynamic& value, const std::string& name) {
    double v = value.isNull() ? 0.0 : value.isNumber() || value.isBool() ? value.asFloat() : std::nan("");
    if (std::isnan(v)) throw rt::Error("The property \"" + name + "\" is not numeric.");
    return v;
}

void Tween::update() {
    _time += Brim::fixed ? 1 : Brim::elapsed;
    _t = eased(_time / _target);
    if (_time >= _target) {
        _t = 1;
        _finish = true;
    }
    dispatchTweenEvent(TweenEvent::UPDATE);
}

void Tween::finish() {
    rt::Ref<Tween> self(this);  // a one-shot tween may lose its last owner below
    if (_type == TweenType::Looping()) {
        _time = std::fmod(_time, _target);
        _t = eased(_time / _target);
        start();
    } else {
        _time = _target;
        active = false;
        // A one-shot tween outside any tweener has nothing to leave.
        if (_type == TweenType::OneShot() && _parent) _parent->removeTween(self);
    }
    _finish = false;
    dispatchTweenEvent(TweenEvent::FINISH);
}

void Tween::dispatchNow(const std::string& type) {
    // A tween that ends every few steps would make an event each time. The local reference keeps
    // this dispatch's event should a listener's own dispatch replace the kept one.
    if (_event && _event->refCount() == 1)
        _event->reuse(type, false, false);
    else
        _event = rt::make<TweenEvent>(type);
    const rt::Ref<nme::events::Event> event = _event;
    dispatchEvent(event);
    if (_event != event) return;
    // The kept event lets go of this tween, or the two would keep each other; one a listener
    // kept is the listener's.
    if (event->refCount() == 2)
        event->reuse(type, false, false);
    else
        _event = nullptr;
}

}  // namespace com::brimlet
