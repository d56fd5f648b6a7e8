// Scene: reordering an entity inside its own layer's render list.

#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"

namespace com::brimlet {

// ---- Layer order -----------------------------------------------------------------------------------

bool Scene::bringToFront(const rt::Ref<Entity>& e) {
    // Only an entity rendered in this scene moves. One already at the front returns false
    // unchanged. orderChanging runs before any link changes, then e is unlinked and put at its
    // layer's head.
    if (!e || e->_scene != this || e->_renderIn != this || !e->_renderPrev) return false;
    orderChanging();
    RenderLayer& l = _layers[e->_layer];
    e->_renderPrev->_renderNext = e->_renderNext;
    if (e->_renderNext) e->_renderNext->_renderPrev = e->_renderPrev;
    else l.last = e->_renderPrev;
    e->_renderNext = l.first;
    // l.first cannot be null here, since e had a predecessor.
    l.first->_renderPrev = e.get();
    l.first = e.get();
    e->_renderPrev = nullptr;
    return true;
}

bool Scene::sendToBack(const rt::Ref<Entity>& e) {
    // This mirrors bringToFront: e is unlinked and appended at its layer's tail.
    if (!e || e->_scene != this || e->_renderIn != this || !e->_renderNext) return false;
    orderChanging();
    RenderLayer& l = _layers[e->_layer];
    e->_renderNext->_renderPrev = e->_renderPrev;
    if (e->_renderPrev) e->_renderPrev->_renderNext = e->_renderNext;
    else l.first = e->_renderNext;
    e->_renderPrev = l.last;
    l.last->_renderNext = e.get();
    l.last = e.get();
    e->_renderNext = nullptr;
    return true;
}

// e swaps places with its predecessor p, so before, p, e, after becomes before, e, p, after.
bool Scene::bringForward(const rt::Ref<Entity>& e) {
    if (!e || e->_scene != this || e->_renderIn != this || !e->_renderPrev) return false;
    orderChanging();
    RenderLayer& l = _layers[e->_layer];
    Entity* p = e->_renderPrev;
    Entity* before = p->_renderPrev;
    Entity* after = e->_renderNext;
    p->_renderNext = after;
    if (after) after->_renderPrev = p;
    else l.last = p;
    e->_renderPrev = before;
    if (before) before->_renderNext = e.get();
    else l.first = e.get();
    e->_renderNext = p;
    p->_renderPrev = e.get();
    return true;
}

// e swaps places with its successor n, so before, e, n, after becomes before, n, e, after.
bool Scene::sendBackward(const rt::Ref<Entity>& e) {
    if (!e || e->_scene != this || e->_renderIn != this || !e->_renderNext) return false;
    orderChanging();
    RenderLayer& l = _layers[e->_layer];
    Entity* n = e->_renderNext;
    Entity* after = n->_renderNext;
    Entity* before = e->_renderPrev;
    e->_renderNext = after;
    if (after) after->_renderPrev = e.get();
    else l.last = e.get();
    n->_renderPrev = before;
    if (before) before->_renderNext = n;
    else l.first = n;
    n->_renderNext = e.get();
    e->_renderPrev = n;
    return true;
}

// Only the links are checked. An entity in no list reports true at both ends.
bool Scene::isAtFront(const rt::Ref<Entity>& e) const { return e && !e->_renderPrev; }

bool Scene::isAtBack(const rt::Ref<Entity>& e) const { return e && !e->_renderNext; }

}  // namespace com::brimlet
