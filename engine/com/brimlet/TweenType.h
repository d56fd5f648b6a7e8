#pragma once
// What a tween does at its end.

#include "rt/Enum.h"

namespace com::brimlet {

class TweenType : public rt::EnumValue {
    BRIM_CLASS(TweenType, rt::EnumValue)
public:
    static const rt::Ref<TweenType>& Persist();
    static const rt::Ref<TweenType>& Looping();
    static const rt::Ref<TweenType>& OneShot();
};

}  // namespace com::brimlet
