#pragma once
// Base of every collision mask; a plain Mask stands for its parent entity's hitbox.

#include <functional>
#include <string>
#include <unordered_map>

#include "rt/Reflect.h"

namespace nme::display {
class Graphics;
}

namespace com::brimlet {

class Entity;

class Mask : public rt::Object {
    BRIM_CLASS(Mask, rt::Object)
public:
    Mask() = default;
    void construct();

    // This mask's test against a mask of one other class, keyed by that class's registered name.
    using Check = std::function<bool(const rt::Ref<Mask>&)>;

    std::unordered_map<std::string, Check> _check;
    std::string _class;
    // The enclosing mask list, set and cleared by the list.
    Mask* list = nullptr;
    // The owning entity; a plain back link, set by assignTo.
    Entity* parent = nullptr;

    rt::Ref<Entity> get_parent() const;
    rt::Ref<Mask> get_list() const { return rt::Ref<Mask>(list); }
    virtual void assignTo(const rt::Ref<Entity>& parent);
    virtual void update() {}

    // ---- Collision dispatch ----------------------------------------------------------------------
    virtual void debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY);
    virtual bool collideMasklist(const rt::Ref<Mask>& other);
    virtual bool collideMask(const rt::Ref<Mask>& other);
    virtual bool collide(const rt::Ref<Mask>& other);

    // Files `test` (a member of this mask's class, called through its virtual slot) as this mask's
    // answer against masks whose class is registered as `otherClass`; replaces an earlier entry.
    template <class M, class O>
    void addCheck(const std::string& otherClass, bool (M::*test)(const rt::Ref<O>&)) {
        M* self = static_cast<M*>(this);
        _check[otherClass] = [self, test](const rt::Ref<Mask>& other) {
            auto* o = dynamic_cast<O*>(other.get());
            return o ? (self->*test)(rt::Ref<O>(o)) : false;
        };
    }

    // The dispatch table by name, as functions of one mask.
    rt::Ref<rt::Object> checkSnapshot() const;
};

}  // namespace com::brimlet
