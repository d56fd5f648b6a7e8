// Brim: the tween and alarm shortcuts.

#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/Tweener.h"
#include "com/brimlet/tweens/misc/Alarm.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "rt/DynamicObject.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

namespace com::brimlet {

// ---- Tweens -------------------------------------------------------------------------------------

rt::Ref<tweens::misc::MultiVarTween> Brim::tween(const rt::Dynamic& object, const rt::Dynamic& values, double duration,
                                                 const rt::Dynamic& options) {
    if (!options.isNull() && rt::hasField(options, "delay")) {
        double delay = rt::getProperty(options, "delay").asFloat();
        // Refused before the options change: an alarm that never fires would hold the tween for ever.
        if (!std::isfinite(delay))
            throw rt::Error("Tween delay must be a finite number, not " + rt::floatToString(delay));
        // The caller's options lose the field, so they hold what the tween will be made with.
        auto o = options.as<rt::DynamicObject>();
        if (o) o->remove("delay");
        // The options are read again when the alarm fires, a new delay included. Options that
        // cannot lose the field would wait for ever: their tween is made without a second wait.
        alarm(delay, rt::Function::of([object, values, duration, options, again = bool(o)](const rt::Args&) {
            if (again) tween(object, values, duration, options);
            else startTween(object, values, duration, options);
            return rt::Dynamic();
        }));
        return nullptr;
    }
    return startTween(object, values, duration, options);
}

rt::Ref<tweens::misc::MultiVarTween> Brim::startTween(const rt::Dynamic& object, const rt::Dynamic& values,
                                                      double duration, const rt::Dynamic& options) {
    rt::Ref<TweenType> type = TweenType::OneShot();
    rt::Function complete, ease;
    rt::Ref<Tweener> owner = tweener;
    if (auto t = object.as<Tweener>()) owner = t;
    if (!options.isNull()) {
        auto read = [&](const char* key, auto apply) {
            if (rt::hasField(options, key)) apply(rt::getProperty(options, key));
        };
        read("type", [&](const rt::Dynamic& v) { type = v.as<TweenType>(); });
        read("complete", [&](const rt::Dynamic& v) { complete = v.asFunction(); });
        read("ease", [&](const rt::Dynamic& v) { ease = v.asFunction(); });
        // Anything but a tweener would leave the tween with nowhere to run: keep the default then.
        read("tweener", [&](const rt::Dynamic& v) {
            if (auto t = v.as<Tweener>()) owner = t;
        });
    }
    auto t = rt::make<tweens::misc::MultiVarTween>(complete, type);
    t->tween(object, values, duration, ease);
    // A one-shot tween that has already ended (a duration of 0) would rest in the tweener for ever.
    if (t->active || type != TweenType::OneShot()) owner->addTween(t);
    return t;
}

rt::Ref<tweens::misc::Alarm> Brim::alarm(double delay, const rt::Function& complete, const rt::Ref<TweenType>& type,
                                         const rt::Ref<Tweener>& owner) {
    auto a = rt::make<tweens::misc::Alarm>(delay, complete, type ? type : TweenType::OneShot());
    (owner ? owner : tweener)->addTween(a, true);
    return a;
}

}  // namespace com::brimlet
