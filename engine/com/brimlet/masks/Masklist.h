#pragma once
// Several masks of one entity as one: it collides when any member does, and its rectangle, the
// union of the members' rectangles, becomes the entity's box.

#include <vector>

#include "com/brimlet/masks/Hitbox.h"
#include "rt/Array.h"

namespace com::brimlet::masks {

class Masklist : public Hitbox {
    BRIM_CLASS(Masklist, Hitbox)
public:
    // Lists inside one another, counting the outermost and the innermost: update, collide and
    // debugDraw walk the nesting by recursion, so it stays well inside the stack.
    static constexpr int MAX_NESTING = 1000;

    Masklist() = default;
    ~Masklist() override;
    // `masks` holds the first members, in order; null means none.
    void construct(const rt::Ref<rt::Array>& masks = nullptr);

    void update() override;
    void debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY) override;
    void assignTo(const rt::Ref<Entity>& parent) override;
    bool collideMasklist(const rt::Ref<Mask>& other) override;
    bool collide(const rt::Ref<Mask>& other) override;

    virtual int get_count() const { return _count; }
    virtual rt::Ref<Mask> getMask(int index = 0) const;
    virtual void removeAll();
    virtual void removeAt(int index = 0);
    virtual rt::Ref<Mask> remove(const rt::Ref<Mask>& mask);
    virtual rt::Ref<Mask> add(const rt::Ref<Mask>& mask);

private:
    // Raises the cycle error when `mask` is this list or holds it through nested lists, and the
    // depth error when it would nest lists deeper than MAX_NESTING.
    void refuseNesting(const Mask* mask) const;
    // `mask` leaves this list once (as a member list it forgets one link back to this list).
    void letGo(const Mask& mask);

    int _count = 0;
    std::vector<rt::Ref<Mask>> _temp;
    std::vector<rt::Ref<Mask>> _masks;
    // The lists holding this one, once per entry: plain links back up, kept by add and the removals.
    std::vector<Masklist*> _holders;
};

}  // namespace com::brimlet::masks
