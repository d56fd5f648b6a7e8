#include "com/brimlet/Mask.h"

#include "com/brimlet/Entity.h"
#include "nme/display/Graphics.h"
#include "rt/DynamicObject.h"

namespace com::brimlet {

BRIM_REFLECT(Mask, "com.brimlet.Mask") {
    r.computed("_check", &Mask::checkSnapshot)
        .field("_class", &Mask::_class)
        .property("list", &Mask::get_list)
        .property("parent", &Mask::get_parent)
        .method("update", &Mask::update)
        .method("debugDraw", &Mask::debugDraw)
        .method("assignTo", &Mask::assignTo)
        .method("collideMasklist", &Mask::collideMasklist)
        .method("collideMask", &Mask::collideMask)
        .method("collide", &Mask::collide)
        .constructor<>();
}

namespace {
const char* const kDetached = "Mask must be attached to a parent Entity";
}

void Mask::construct() {
    _class = className();
    addCheck("com.brimlet.Mask", &Mask::collideMask);
    addCheck("com.brimlet.masks.Masklist", &Mask::collideMasklist);
}

rt::Ref<Entity> Mask::get_parent() const { return rt::Ref<Entity>(parent); }

void Mask::assignTo(const rt::Ref<Entity>& p) {
    parent = p.get();
    if (p) update();
}

// ---- Collision dispatch ------------------------------------------------------------------------------

bool Mask::collide(const rt::Ref<Mask>& other) {
    if (!parent) throw rt::Error(kDetached);
    if (!other) return false;
    // A detached mask can still be held by an entity; its tests would read a missing parent.
    if (!other->parent) throw rt::Error(kDetached);
    rt::Ref<Mask> keep(this);  // a test may drop the last other reference to this mask
    auto own = _check.find(other->_class);
    if (own != _check.end()) return own->second(other);
    auto theirs = other->_check.find(_class);
    if (theirs != other->_check.end()) return theirs->second(keep);
    return false;
}

bool Mask::collideMask(const rt::Ref<Mask>& other) {
    if (!parent || !other || !other->parent) throw rt::Error(kDetached);
    const Entity& a = *parent;
    const Entity& b = *other->parent;
    double ax = a.x - a.originX, ay = a.y - a.originY;
    double bx = b.x - b.originX, by = b.y - b.originY;
    return ax + a.width > bx && ay + a.height > by && ax < bx + b.width && ay < by + b.height;
}

bool Mask::collideMasklist(const rt::Ref<Mask>& other) {
    return other && other->collide(rt::Ref<Mask>(this));
}

void Mask::debugDraw(const rt::Ref<nme::display::Graphics>&, double, double) {}

rt::Ref<rt::Object> Mask::checkSnapshot() const {
    auto o = rt::make<rt::DynamicObject>();
    rt::Ref<const Mask> self(this);  // the functions keep the mask they are bound to alive
    for (const auto& [key, test] : _check)
        o->set(key, rt::Function::of([self, test](const rt::Args& a) {
            return rt::Dynamic(test(a.empty() ? rt::Ref<Mask>() : a[0].as<Mask>()));
        }));
    return o;
}

}  // namespace com::brimlet
