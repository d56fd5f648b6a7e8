/*
 * Keeps an ordered list of children, with later children drawn over earlier ones and hit first,
 * and keeps each child's parent back link in step with that list. Adding an object that already
 * has a parent removes it from that parent first. The added object then gets ADDED and, when this
 * container is on a stage, it and its whole subtree get ADDED_TO_STAGE. Removal sends REMOVED and
 * REMOVED_FROM_STAGE while the child is still linked, then unlinks it. Bounds and hit testing
 * recurse through the children, passing each one a transform built from its local transform.
 */
#include "nme/display/DisplayObjectContainer.h"

#include <algorithm>

#include "nme/display/Stage.h"

namespace nme::display {

BRIM_REFLECT(DisplayObjectContainer, "nme.display.DisplayObjectContainer") {
    r.method("addChild", &DisplayObjectContainer::addChild)
        .method("addChildAt", &DisplayObjectContainer::addChildAt)
        .method("removeChild", &DisplayObjectContainer::removeChild)
        .method("removeChildAt", &DisplayObjectContainer::removeChildAt)
        .method("getChildAt", &DisplayObjectContainer::getChildAt)
        .method("getChildIndex", &DisplayObjectContainer::getChildIndex)
        .method("setChildIndex", &DisplayObjectContainer::setChildIndex)
        .method("contains", &DisplayObjectContainer::contains)
        .property("numChildren", &DisplayObjectContainer::get_numChildren)
        .property("mouseChildren", &DisplayObjectContainer::get_mouseChildren, &DisplayObjectContainer::set_mouseChildren);
}

namespace {
// The object and its descendants, parents before children.
void collect(const rt::Ref<DisplayObject>& o, std::vector<rt::Ref<DisplayObject>>& out) {
    // Parents come before their children, so a broadcast reaches an object before its descendants.
    out.push_back(o);
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(o.get()))
        for (const auto& child : c->children()) collect(child, out);
}

void broadcast(const rt::Ref<DisplayObject>& root, const std::string& type) {
    // The subtree is gathered before any event is sent, so listeners that add or remove objects do
    // not change who receives this broadcast.
    std::vector<rt::Ref<DisplayObject>> all;
    collect(root, all);
    for (const auto& o : all) o->dispatchEvent(rt::make<events::Event>(type));
}
}  // namespace

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children may outlive the container, so their back links are cleared rather than left
    // pointing at freed memory.
    for (const auto& c : _children) c->setParentLink(nullptr);
}

rt::Ref<DisplayObject> DisplayObjectContainer::addChild(const rt::Ref<DisplayObject>& child) {
    return addChildAt(child, int(_children.size()));
}

rt::Ref<DisplayObject> DisplayObjectContainer::addChildAt(const rt::Ref<DisplayObject>& child, int index) {
    if (!child) throw rt::Error("addChild: the child is null");
    // Walks up from this container and rejects the child when it is this container or one of its
    // ancestors, which would make the tree a cycle.
    for (const DisplayObject* p = this; p; p = p->get_parent())
        if (p == child.get()) throw rt::Error("addChild: an object cannot be added to itself or its own descendant");
    // Holds a reference of its own so the object stays alive while it is erased from a child list.
    rt::Ref<DisplayObject> keep = child;
    // Re-adding to the same parent only reorders and sends no events. Example: children [A, B, C]
    // and addChildAt(A, 5): erasing gives [B, C], 5 is clamped to 2, and the result is [B, C, A].
    if (child->get_parent() == this) {
        auto it = std::find(_children.begin(), _children.end(), child);
        _children.erase(it);
        index = std::clamp(index, 0, int(_children.size()));
        _children.insert(_children.begin() + index, child);
        return child;
    }
    // This sends REMOVED, and REMOVED_FROM_STAGE when the old parent is on a stage, before the
    // object is linked here.
    if (auto* old = child->get_parent()) old->removeChild(child);
    index = std::clamp(index, 0, int(_children.size()));
    _children.insert(_children.begin() + index, child);
    child->setParentLink(this);
    child->dispatchEvent(rt::make<events::Event>(events::Event::ADDED, true));
    // An ADDED listener may already have moved the child elsewhere, so the parent is checked again
    // before the stage broadcast.
    if (child->get_parent() == this && get_stage()) broadcast(child, events::Event::ADDED_TO_STAGE);
    return child;
}

rt::Ref<DisplayObject> DisplayObjectContainer::removeChild(const rt::Ref<DisplayObject>& child) {
    if (!child || child->get_parent() != this) return nullptr;
    rt::Ref<DisplayObject> keep = child;
    // The events are sent while the child is still linked, so get_stage() still finds the stage
    // and the events travel through this container.
    child->dispatchEvent(rt::make<events::Event>(events::Event::REMOVED, true));
    if (get_stage()) broadcast(child, events::Event::REMOVED_FROM_STAGE);
    // Listeners may have moved it already.
    auto it = std::find(_children.begin(), _children.end(), child);
    // A listener has already taken it out of this list, so the links are left as that removal set
    // them.
    if (it == _children.end()) return child;
    _children.erase(it);
    child->setParentLink(nullptr);
    return child;
}

// An index out of range gives null from getChildAt, and removeChild turns null into null.
rt::Ref<DisplayObject> DisplayObjectContainer::removeChildAt(int index) { return removeChild(getChildAt(index)); }

rt::Ref<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= int(_children.size())) return nullptr;
    return _children[index];
}

int DisplayObjectContainer::getChildIndex(const rt::Ref<DisplayObject>& child) const {
    auto it = std::find(_children.begin(), _children.end(), child);
    return it == _children.end() ? -1 : int(it - _children.begin());
}

void DisplayObjectContainer::setChildIndex(const rt::Ref<DisplayObject>& child, int index) {
    // Only an existing child is moved, through addChildAt's same-parent branch, so no events are
    // sent.
    if (child && child->get_parent() == this) addChildAt(child, index);
}

bool DisplayObjectContainer::contains(const rt::Ref<DisplayObject>& child) const {
    // Starts at the child itself, so contains(this) is true; a null child gives false.
    for (const DisplayObject* p = child.get(); p; p = p->get_parent())
        if (p == this) return true;
    return false;
}

bool DisplayObjectContainer::unmaskedBoundsIn(const Affine& t, double& x0, double& y0, double& x1, double& y1) const {
    bool any = DisplayObject::unmaskedBoundsIn(t, x0, y0, x1, y1);
    for (const auto& c : _children) {
        double cx0, cy0, cx1, cy1;
        // Maps child coordinates to this container's and then through t into the target space; a
        // child with no bounds adds nothing.
        if (!c->boundsIn(c->localAffine().then(t), cx0, cy0, cx1, cy1)) continue;
        if (!any) {
            x0 = cx0, y0 = cy0, x1 = cx1, y1 = cy1;
            any = true;
        } else {
            x0 = std::min(x0, cx0), y0 = std::min(y0, cy0);
            x1 = std::max(x1, cx1), y1 = std::max(y1, cy1);
        }
    }
    return any;
}

DisplayObject* DisplayObjectContainer::hitTarget(double stageX, double stageY) {
    // An invisible container, or a point outside its mask, hides the whole subtree.
    if (!get_visible() || !insideMask(stageX, stageY)) return nullptr;
    // Last child first, because it lies on top.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        // A mask is not itself a target.
        if (get_mask() == *it) continue;
        DisplayObject* hit = (*it)->hitTarget(stageX, stageY);
        if (!hit) continue;
        auto* io = dynamic_cast<InteractiveObject*>(hit);
        // The first child with a hit ends the search, so children behind it are never tried. The
        // container takes the hit itself when children are not allowed to take mouse events or the
        // hit object is not an enabled InteractiveObject.
        if (get_mouseChildren() && io && io->get_mouseEnabled()) return hit;
        return get_mouseEnabled() ? this : nullptr;
    }
    if (!get_mouseEnabled()) return nullptr;
    // Only reached when no child was hit. The stage point is mapped into local coordinates for the
    // content test.
    Affine inv = concatenatedAffine().inverse();
    return hitTestContent(inv.mapX(stageX, stageY), inv.mapY(stageX, stageY)) ? this : nullptr;
}

}  // namespace nme::display
