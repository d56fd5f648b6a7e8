#pragma once
// Owner of a list of tweens, newest first: base of Scene and Entity, and the global tweener.

#include "com/brimlet/Tween.h"

namespace com::brimlet {

class Tweener : public rt::Object {
    BRIM_CLASS(Tweener, rt::Object)
public:
    Tweener() = default;
    ~Tweener() override;

    bool autoClear = false;
    bool active = true;

    virtual bool get_hasTween() const { return bool(_tween); }
    virtual void updateTweens();
    virtual void clearTweens();
    virtual rt::Ref<Tween> removeTween(const rt::Ref<Tween>& t);
    virtual rt::Ref<Tween> addTween(const rt::Ref<Tween>& t, bool start = false);
    virtual void update() {}

protected:
    // The newest tween, the head of the list.
    rt::Ref<Tween> _tween;
};

}  // namespace com::brimlet
