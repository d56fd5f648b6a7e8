#pragma once
// The object a variable tween moves. It is held like any value, except while the tween sits in that
// object's own list of tweens (an entity or a scene tweening itself): the object then owns the
// tween, and a counted hold back would keep both alive for ever. There the link is a plain pointer,
// which is safe because a tweener tells its tweens when it is destroyed, and the
// object reads as null from then on.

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
    ~TweenedObject() = default;

    void set(const rt::Dynamic& value);
    // The value as given; null once the object has gone with its tweener.
    rt::Dynamic value() const { return unheld() ? rt::Dynamic(_object) : _value; }
    // The object of the value; null when the value is none or its object has gone.
    rt::Object* object() const noexcept { return _object; }
    // The class of object(), found once; null with it.
    const rt::ClassInfo* objectClass() const noexcept { return _class; }
    bool isNull() const noexcept { return !_object && _value.isNull(); }

    // The tween has joined `tweener`, or left its tweener when null; or, with `destroyed`, the
    // tweener it sat in is being destroyed (the object too when it is that tweener).
    void tweenerChanged(const rt::Object* tweener, bool destroyed);

private:
    bool unheld() const noexcept { return _object && _object == _tweener; }

    rt::Object* _object = nullptr;
    const rt::ClassInfo* _class = nullptr;
    const rt::Object* _tweener = nullptr;
    // The value, counted; null while the object is its tween's own tweener.
    rt::Dynamic _value;
};

}  // namespace com::brimlet::tweens

// Read and written by name as the value it holds.
template <>
struct rt::Conv<com::brimlet::tweens::TweenedObject> {
    static Dynamic to(const com::brimlet::tweens::TweenedObject& v) { return v.value(); }
    static com::brimlet::tweens::TweenedObject from(const Dynamic& v) { return {v}; }
};
