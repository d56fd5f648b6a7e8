#pragma once
// Base of every collision mask; a plain Mask stands for its parent entity's hitbox.

#include "rt/Reflect.h"

namespace com::brimlet {

class Entity;

class Mask : public rt::Object {
    BRIM_CLASS(Mask, rt::Object)
public:
    Mask() = default;
    void construct();

    std::string _class;
    // The owning entity; a plain back link, set by assignTo.
    Entity* parent = nullptr;

    rt::Ref<Entity> get_parent() const;
    virtual void assignTo(const rt::Ref<Entity>& parent);
    virtual void update() {}
};

}  // namespace com::brimlet
