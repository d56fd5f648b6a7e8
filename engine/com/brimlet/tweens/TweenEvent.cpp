/*
 * Defines the three event type names a tween dispatches and registers them as static fields. Its
 * constructor is registered with bubbling and cancel flags that default to false.
 */
#include "com/brimlet/tweens/TweenEvent.h"

namespace com::brimlet::tweens {

const std::string TweenEvent::START = "start";
const std::string TweenEvent::UPDATE = "update";
const std::string TweenEvent::FINISH = "finish";

BRIM_REFLECT(TweenEvent, "com.brimlet.tweens.TweenEvent") {
    r.staticField("START", &TweenEvent::START)
        .staticField("UPDATE", &TweenEvent::UPDATE)
        .staticField("FINISH", &TweenEvent::FINISH)
        .constructor<std::string, bool, bool>({false, false});
}

}  // namespace com::brimlet::tweens
