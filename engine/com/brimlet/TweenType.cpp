/*
 * Registers the three TweenType values Persist, Looping and OneShot, numbered 0 to 2, and creates
 * each of them at static initialisation, so every later call to an accessor returns that same
 * value.
 */
#include "com/brimlet/TweenType.h"

namespace com::brimlet {

BRIM_REFLECT(TweenType, "com.brimlet.TweenType") {
    r.enumValue("Persist", &TweenType::Persist).enumValue("Looping", &TweenType::Looping).enumValue("OneShot", &TweenType::OneShot);
}

const rt::Ref<TweenType>& TweenType::Persist() { return rt::enumValue<TweenType>(0, "Persist"); }
const rt::Ref<TweenType>& TweenType::Looping() { return rt::enumValue<TweenType>(1, "Looping"); }
const rt::Ref<TweenType>& TweenType::OneShot() { return rt::enumValue<TweenType>(2, "OneShot"); }

BRIM_STATIC_INIT(TweenType, 50) {
    TweenType::Persist();
    TweenType::Looping();
    TweenType::OneShot();
}

}  // namespace com::brimlet
