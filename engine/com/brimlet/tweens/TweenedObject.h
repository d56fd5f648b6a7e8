#pragma once
// The object a variable tween moves. It is held like any value, except when the tween belongs to
// that object's own list of tweens (an entity or a scene tweening itself): the object then owns the
// tween, and a counted hold back would keep both alive for ever. While the tween sits in that list
// the link is a plain pointer, safe because a tweener tells its tweens when it is destroyed. Once
// the tween leaves it (a one-shot that ended, a cancel) the link is weak, since the object may well
// keep the tween in a field of its own; joining a tweener holds the object again if it still lives.

#include "rt/ClassInfo.h"
#include "rt/Convert.h"

namespace com::brimlet::tweens {

class TweenedObject {
public:
    TweenedObject() = default;
    // Implicit: a by-name write converts a value to this.
    TweenedObject(const rt::Dynamic& value) { set(value); }
    // A copy holds its object: only the tween that keeps one knows which tweener it sits in.
    TweenedObject(const TweenedObject& other) : TweenedObject(other.value()) {}
    // Takes the other's value and keeps this one's tweener.
    TweenedObject& operator=(const TweenedObject& other) {
        if (this != &other) set(other.value());
        return *this;
    }
    ~TweenedObject() { unlink(); }

    void set(const rt::Dynamic& value);
    // The value as given; null once its object has gone.
    rt::Dynamic value() const {
        rt::Object* o = object();
        return o && _value.isNull() ? rt::Dynamic(o) : _value;
    }
    // The object of the value; null when the value is none or its object has gone.
    rt::Object* object() const noexcept { return !_weak || _weak->alive ? _object : nullptr; }
    // The class of object(), found once.
    const rt::ClassInfo* objectClass() const noexcept { return _class; }
    bool isNull() const noexcept { return !object() && _value.isNull(); }

    // The tween has joined `tweener`, or left its tweener when null; or, with `destroyed`, the
    // tweener it sat in is being destroyed (the object too when it is that tweener).
    void tweenerChanged(const rt::Object* tweener, bool destroyed);

private:
    bool ownedByObject() const noexcept { return _object && _object == _tweener; }
    // Drops the weak link, if any.
    void unlink() noexcept;
    // No object any more.
    void clear() noexcept;

    rt::Object* _object = nullptr;
    const rt::ClassInfo* _class = nullptr;
    // The object's liveness, while the link is weak (one count on it); else null.
    rt::WeakControl* _weak = nullptr;
    const rt::Object* _tweener = nullptr;
    // The value, counted; null while the object is not held.
    rt::Dynamic _value;
};

}  // namespace com::brimlet::tweens

// Read and written by name as the value it holds.
template <>
struct rt::Conv<com::brimlet::tweens::TweenedObject> {
    static Dynamic to(const com::brimlet::tweens::TweenedObject& v) { return v.value(); }
    static com::brimlet::tweens::TweenedObject from(const Dynamic& v) { return {v}; }
};
