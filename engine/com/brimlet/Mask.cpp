/*
 * Implements the base collision mask: its reflection entry, the check table shared by every plain
 * Mask, and parent assignment. It also projects the parent's hitbox onto an axis. collide does
 * double dispatch: it looks up the other mask's class name in its own table, then its own class
 * name in the other's table, and answers false when neither table has an entry. collideMask is the
 * strict hitbox overlap, and collideMasklist hands the test to the list's own collide.
 */
#include "com/brimlet/Mask.h"

#include "com/brimlet/Entity.h"
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/math/Projection.h"
#include "com/brimlet/math/Vector.h"
#include "nme/display/Graphics.h"
#include "rt/DynamicObject.h"

namespace com::brimlet {

BRIM_REFLECT(Mask, "com.brimlet.Mask") {
    r.computed("_check", &Mask::checkSnapshot)
        .computed("_class", &Mask::classText)
        .property("list", &Mask::get_list)
        .property("parent", &Mask::get_parent)
        .method("project", &Mask::project)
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

// classChecks is virtual and construct runs on a finished object, so a subclass's override selects
// that subclass's shared table.
void Mask::construct() { _check = &classChecks(); }

const Mask::CheckTable& Mask::classChecks() const { return tableOf<&Mask::fileChecks>(); }

// Subclasses that file their own entries call this first, so their later entries replace these for
// the same key.
void Mask::fileChecks(CheckTable& table) {
    table["com.brimlet.Mask"] = check(&Mask::collideMask);
    table["com.brimlet.masks.Masklist"] = check(&Mask::collideMasklist);
}

rt::Ref<Entity> Mask::get_parent() const { return rt::Ref<Entity>(parent); }
rt::Ref<masks::Masklist> Mask::get_list() const { return rt::Ref<masks::Masklist>(list); }

void Mask::assignTo(const rt::Ref<Entity>& p) {
    parent = p.get();
    // Only a non-null entity triggers update; passing null just clears the parent.
    if (p) update();
}

void Mask::requireParents(const Mask& other) const {
    if (!parent || !other.parent) throw rt::Error(kDetached);
}

void Mask::project(const rt::Ref<math::Vector>& axis, const rt::Ref<math::Projection>& projection) {
    if (!axis || !projection) return;
    if (!parent) throw rt::Error(kDetached);
    const Entity& p = *parent;
    // Corners are relative to the entity's position: width 10 with originX 2 gives left -2 and
    // right 8.
    const double left = -p.originX, top = -p.originY, right = p.width - p.originX, bottom = p.height - p.originY;
    const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    // With axis (1,0) and that box, the corner dot products are -2 and 8, so the projection is min
    // -2, max 8.
    double min = 9999999999.0, max = -9999999999.0;
    for (const auto& c : corners) {
        const double d = c[0] * axis->x + c[1] * axis->y;
        if (d < min) min = d;
        if (d > max) max = d;
    }
    projection->min = min;
    projection->max = max;
}

// ---- Collision dispatch ------------------------------------------------------------------------------

bool Mask::collide(const rt::Ref<Mask>& other) {
    if (!parent) throw rt::Error(kDetached);
    if (!other) return false;
    // A detached mask can still be held by an entity; its tests would read a missing parent.
    if (!other->parent) throw rt::Error(kDetached);
    rt::Ref<Mask> keep(this);  // a test may drop the last other reference to this mask
    // For two plain Masks, the own table maps "com.brimlet.Mask" to collideMask, so the second
    // lookup is never reached.
    auto own = _check->find(other->classKey());
    if (own != _check->end()) return own->second(*this, other);
    auto theirs = other->_check->find(classKey());
    // The other mask's test runs with it as self and this mask, held by keep, as its argument.
    if (theirs != other->_check->end()) return theirs->second(*other, keep);
    return false;
}

bool Mask::collideMask(const rt::Ref<Mask>& other) {
    if (!other) throw rt::Error(kDetached);
    requireParents(*other);
    const Entity& a = *parent;
    const Entity& b = *other->parent;
    double ax = a.x - a.originX, ay = a.y - a.originY;
    double bx = b.x - b.originX, by = b.y - b.originY;
    // Strict comparisons mean touching edges miss: a at x 0 with width 10 against b at x 10 gives
    // 10 > 10, which is false.
    return ax + a.width > bx && ay + a.height > by && ax < bx + b.width && ay < by + b.height;
}

bool Mask::collideMasklist(const rt::Ref<Mask>& other) {
    // A null other gives false; otherwise the other mask runs its own dispatch with this mask as
    // its argument.
    return other && other->collide(rt::Ref<Mask>(this));
}

void Mask::debugDraw(const rt::Ref<nme::display::Graphics>&, double, double) {}

rt::Ref<rt::Object> Mask::checkSnapshot() const {
    auto o = rt::make<rt::DynamicObject>();
    rt::Ref<Mask> self(const_cast<Mask*>(this));  // the functions keep the mask they are bound to alive
    for (const auto& [key, test] : *_check)
        o->set(key, rt::Function::of([self, test = test](const rt::Args& a) {
            // A call with no arguments passes a null mask to the bound test.
            return rt::Dynamic(test(*self, a.empty() ? rt::Ref<Mask>() : a[0].as<Mask>()));
        }));
    return o;
}

}  // namespace com::brimlet
