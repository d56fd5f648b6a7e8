#include "com/brimlet/Tweener.h"

#include "com/brimlet/Tween.h"

namespace com::brimlet {

BRIM_REFLECT(Tweener, "com.brimlet.Tweener") {
    r.field("_tween", &Tweener::_tween, rt::readOnly)
        .property("hasTween", &Tweener::get_hasTween)
        .field("autoClear", &Tweener::autoClear)
        .field("active", &Tweener::active)
        .method("updateTweens", &Tweener::updateTweens)
        .method("clearTweens", &Tweener::clearTweens)
        .method("removeTween", &Tweener::removeTween)
        .method("addTween", &Tweener::addTween, {false})
        .method("update", &Tweener::update)
        .constructor<>();
}

Tweener::~Tweener() {
    // The tweens outlive their owner only as free tweens: cut their back links.
    for (Tween* t = _tween.get(); t; t = t->_next.get()) {
        t->_parent = nullptr;
        t->parentChanged(true);
    }
}

rt::Ref<Tween> Tweener::addTween(const rt::Ref<Tween>& tween, bool start) {
    rt::Ref<Tween> t = tween;
    if (!t || t->_parent) throw rt::Error("Cannot add a Tween object more than once.");
    // A tween of this very object lets go of its count on it below, which may be the last one.
    rt::Ref<Tweener> self(this);
    t->_parent = this;
    t->_next = _tween;
    if (_tween) _tween->_prev = t.get();
    _tween = t;
    t->parentChanged(false);
    if (start) t->start();
    return t;
}

rt::Ref<Tween> Tweener::removeTween(const rt::Ref<Tween>& tween) {
    // A copy: `tween` may be a reference to one of the links rewritten below.
    rt::Ref<Tween> t = tween;
    if (!t || t->_parent != this) throw rt::Error("Core object does not contain Tween.");
    if (t->_next) t->_next->_prev = t->_prev;
    if (t->_prev) t->_prev->_next = t->_next;
    else _tween = t->_next;
    t->_prev = nullptr;
    t->_next = nullptr;
    t->_parent = nullptr;
    t->active = false;
    t->parentChanged(false);
    return t;
}

void Tweener::clearTweens() {
    rt::Ref<Tween> t = _tween;
    while (t) {
        rt::Ref<Tween> next = t->_next;
        removeTween(t);
        t = std::move(next);
    }
}

void Tweener::updateTweens() {
    // Each walk marks the tweens it has run, so that one moved back to the front by a listener
    // ends the walk instead of starting it over.
    static std::uint64_t walks = 0;
    const std::uint64_t walk = ++walks;
    rt::Ref<Tween> t = _tween;
    while (t && t->_walk != walk) {
        t->_walk = walk;
        // The successor is taken first, so a tween that leaves in its finish does not end the walk.
        rt::Ref<Tween> next = t->_next;
        if (t->active) {
            t->update();
            if (t->_finish) t->finish();
        }
        // A successor that a listener took out of this list leads elsewhere: go on from the tween
        // just run while it is still here, else stop.
        if (next && next->_parent != this) next = t->_parent == this ? t->_next : nullptr;
        t = std::move(next);
    }
}

}  // namespace com::brimlet
