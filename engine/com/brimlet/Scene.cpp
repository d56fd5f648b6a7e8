/*
 * Keeps a scene's entities. add, remove and recycle only queue, and updateLists applies the queues
 * outside any walk: removals first, then additions, then pooling. Joining links an entity into the
 * owning update list (mirrored in _updateOrder), its layer's render list, its type's list and the
 * name map. update walks _updateOrder newest first; render walks layers from the end of the sorted
 * _layerList, each back to front, and switches to a snapshot in _drawRest once the drawing order
 * changes mid-walk. A Walk guard marks update, render and updateLists, so updateLists called
 * inside any of them returns at once.
 */
#include "com/brimlet/Scene.h"

#include <algorithm>
#include <cstdint>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Screen.h"
#include "rt/Numbers.h"

#include <cmath>
#include <limits>
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"

namespace com::brimlet {

// Defaults given with a method fill in omitted arguments and match the header's C++ defaults, such
// as addGraphic's layer 10 at 0,0. create, getClass, classFirst and nearestToClass are bound to
// the by-name variants, which take a registered class name.
BRIM_REFLECT(Scene, "com.brimlet.Scene") {
    // The lists are the scene's own bookkeeping, linked and counted by its own operations: by name
    // they read live and refuse changes.
    r.field("_entityNames", &Scene::_entityNames, rt::readOnly)
        .field("_recycled", &Scene::_recycled, rt::readOnly)
        .projectedMap("_typeCount", &Scene::_types, +[](const TypeList& t) { return rt::Dynamic(t.count); })
        .projectedMap("_typeFirst", &Scene::_types, +[](const TypeList& t) { return rt::Dynamic(t.first); })
        .field("_classCount", &Scene::_classCount, rt::readOnly)
        .projectedMap("_renderLast", &Scene::_layers, +[](const RenderLayer& l) { return rt::Dynamic(l.last); })
        .projectedMap("_renderFirst", &Scene::_layers, +[](const RenderLayer& l) { return rt::Dynamic(l.first); })
        .projectedMap("_layerCount", &Scene::_layers, +[](const RenderLayer& l) { return rt::Dynamic(l.count); })
        .field("_layerList", &Scene::_layerList, rt::readOnly)
        .field("_layerSort", &Scene::_layerSort, rt::readOnly)
        .field("_count", &Scene::_count, rt::readOnly)
        .field("_updateFirst", &Scene::_updateFirst, rt::readOnly)
        .field("_recycle", &Scene::_recycle, rt::readOnly)
        .field("_remove", &Scene::_remove, rt::readOnly)
        .field("_add", &Scene::_add, rt::readOnly)
        .field("camera", &Scene::camera, rt::checked([](Scene&, const rt::Ref<nme::geom::Point>& v) {
            // Entities draw and test against it every frame.
            if (!v) throw rt::Error("Scene.camera cannot be null");
        }))
        .field("visible", &Scene::visible)
        .method("add", &Scene::add)
        .method("remove", &Scene::remove)
        .method("removeAll", &Scene::removeAll)
        .method("addList", &Scene::addList)
        .method("removeList", &Scene::removeList)
        .method("addGraphic", &Scene::addGraphic, {10, 0.0, 0.0})
        .method("addMask", &Scene::addMask, {0, 0})
        .method("recycle", &Scene::recycle)
        .method("updateLists", &Scene::updateLists, {true})
        .method("update", &Scene::update)
        .method("render", &Scene::render)
        .method("layerSort", &Scene::layerSort)
        .method("begin", &Scene::begin)
        .method("end", &Scene::end)
        .method("focusLost", &Scene::focusLost)
        .method("focusGained", &Scene::focusGained)
        .method("addUpdate", &Scene::addUpdate)
        .method("removeUpdate", &Scene::removeUpdate)
        .method("addRender", &Scene::addRender)
        .method("removeRender", &Scene::removeRender)
        .method("addType", &Scene::addType)
        .method("removeType", &Scene::removeType)
        .method("registerName", &Scene::registerName)
        .method("unregisterName", &Scene::unregisterName)
        .property("count", &Scene::get_count)
        .property("first", &Scene::get_first)
        .property("layers", &Scene::get_layers)
        .property("layerNearest", &Scene::get_layerNearest)
        .property("layerFarthest", &Scene::get_layerFarthest)
        .property("nearest", &Scene::get_nearest)
        .property("farthest", &Scene::get_farthest)
        .property("uniqueTypes", &Scene::get_uniqueTypes)
        .property("mouseX", &Scene::get_mouseX)
        .property("mouseY", &Scene::get_mouseY)
        .method("create", &Scene::createNamed, {true})
        .method("clearRecycled", &Scene::clearRecycled)
        .method("clearRecycledAll", &Scene::clearRecycledAll)
        .method("bringToFront", &Scene::bringToFront)
        .method("sendToBack", &Scene::sendToBack)
        .method("bringForward", &Scene::bringForward)
        .method("sendBackward", &Scene::sendBackward)
        .method("isAtFront", &Scene::isAtFront)
        .method("isAtBack", &Scene::isAtBack)
        .method("getAll", &Scene::getAll)
        .method("getType", &Scene::getType)
        .method("getClass", &Scene::getClassNamed)
        .method("getLayer", &Scene::getLayer)
        .method("getInstance", &Scene::getInstance)
        .method("typeFirst", &Scene::typeFirst)
        .method("classFirst", &Scene::classFirstNamed)
        .method("layerFirst", &Scene::layerFirst)
        .method("layerLast", &Scene::layerLast)
        .method("layerCount", &Scene::layerCount)
        .method("typeCount", &Scene::typeCount)
        .method("classCount", &Scene::classCount)
        .method("collideRect", &Scene::collideRect)
        .method("collidePoint", &Scene::collidePoint)
        .method("collideLine", &Scene::collideLine, {1, rt::Dynamic()})
        .method("collideRectInto", &Scene::collideRectInto)
        .method("collidePointInto", &Scene::collidePointInto)
        .method("collideCircleInto", &Scene::collideCircleInto)
        .method("nearestToRect", &Scene::nearestToRect)
        .method("nearestToEntity", &Scene::nearestToEntity, {false})
        .method("nearestToClass", &Scene::nearestToClassNamed, {false})
        .method("nearestToPoint", &Scene::nearestToPoint, {false})
        .staticMethod("squareRects", &Scene::squareRects)
        .staticMethod("squarePointRect", &Scene::squarePointRect)
        .staticMethod("squarePoints", &Scene::squarePoints)
        .constructor<>();
}

// Counts the walks in progress. Construction raises _walking and destruction lowers it, also when
// the walk throws, so nested walks stack and updateLists does nothing until the outermost one has
// ended.
class Scene::Walk {
public:
    explicit Walk(Scene& s) : _s(s) { ++_s._walking; }
    ~Walk() { --_s._walking; }
    // Not copyable: a copy would lower _walking a second time.
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    Scene& _s;
};

// The camera starts at the origin and is never null, matching the check on its reflected setter.
Scene::Scene() : camera(rt::make<nme::geom::Point>(0, 0)) {}

Scene::~Scene() {
    // The update list owns its entities link by link: unwind it here rather than by recursion.
    rt::Ref<Entity> e = std::move(_updateFirst);
    while (e) {
        // The scene and list pointers are cleared, so an entity that outlives the scene through
        // another reference holds none of these pointers into it.
        e->_scene = e->_updateIn = e->_renderIn = e->_typeIn = nullptr;
        e->_updatePrev = e->_renderNext = e->_renderPrev = e->_typeNext = e->_typePrev = nullptr;
        // The next link is moved out of e before e's reference is replaced, so releasing e cannot
        // release its successors recursively.
        e = std::move(e->_updateNext);
    }
    // Each pool is released head first while the pool holds an entity's only reference. An entity
    // referenced elsewhere ends the loop and keeps the rest of its chain linked behind it.
    for (auto& [name, first] : _recycled) {
        rt::Ref<Entity> p = std::move(first);
        while (p && p->refCount() == 1) p = std::move(p->_recycleNext);
    }
}

// ---- Queueing ------------------------------------------------------------------------------------

rt::Ref<Entity> Scene::add(const rt::Ref<Entity>& e) {
    // Joining waits for updateLists. Queuing one entity twice is skipped there, because the second
    // occurrence finds _scene already set.
    _add.push_back(e);
    return e;
}

rt::Ref<Entity> Scene::remove(const rt::Ref<Entity>& e) {
    // Leaving waits for updateLists. There, a removal of an entity that has not joined yet cancels
    // one of its queued additions.
    _remove.push_back(e);
    return e;
}

void Scene::removeAll() {
    // Queues every entity now on the update list. Entities still waiting in _add are not touched
    // and join at the next updateLists.
    for (Entity* e = _updateFirst.get(); e; e = e->_updateNext.get()) _remove.emplace_back(e);
}

namespace {
template <class F>
void forEachEntity(const rt::Dynamic& list, F f) {
    // Anything that is not an rt::Array is ignored without error.
    if (auto* a = dynamic_cast<rt::Array*>(list.asObject().get())) {
        const std::vector<rt::Dynamic> items = a->values();  // a copy: the callee may change the array
        for (const rt::Dynamic& v : items) f(v.as<Entity>());
    }
}
}  // namespace

void Scene::addList(const rt::Dynamic& list) {
    forEachEntity(list, [this](const rt::Ref<Entity>& e) { add(e); });
}

void Scene::removeList(const rt::Dynamic& list) {
    forEachEntity(list, [this](const rt::Ref<Entity>& e) { remove(e); });
}

// Layer 10 is the default, so set_layer is called only for another layer. With active false, the
// entity's own update is skipped, but update still advances an active graphic.
rt::Ref<Entity> Scene::addGraphic(const rt::Ref<Graphic>& graphic, int layer, double x, double y) {
    auto e = rt::make<Entity>(x, y, graphic);
    if (layer != 10) e->set_layer(layer);
    e->active = false;
    return add(e);
}

rt::Ref<Entity> Scene::addMask(const rt::Ref<Mask>& mask, const std::string& type, int x, int y) {
    // The entity has no graphic and is neither updated nor drawn. An empty type keeps it off the
    // type lists.
    auto e = rt::make<Entity>(double(x), double(y), nullptr, mask);
    if (!type.empty()) e->set_type(type);
    e->active = e->visible = false;
    return add(e);
}

// Queued for both removal and pooling. updateLists pools it only after its removal pass has taken
// it out of the scene.
rt::Ref<Entity> Scene::recycle(const rt::Ref<Entity>& e) {
    _recycle.push_back(e);
    return remove(e);
}

// ---- List maintenance ----------------------------------------------------------------------------

void Scene::updateLists(bool includeAdditions) {
    // Asked for by a hook inside a walk or a pass: the passes under way serve the queues.
    if (_walking) return;
    // Order matters. Removals run first, so a removed entity can be pooled in the same call, and a
    // remove of an entity that has not joined can cancel its queued add before the additions pass
    // runs.
    Walk walk(*this);
    // Each pass re-reads its queue's length, so hooks that queue more are served in the same pass.
    if (!_remove.empty()) {
        for (std::size_t i = 0; i < _remove.size(); ++i) {
            rt::Ref<Entity> e = _remove[i];
            if (!e) continue;
            // Not in a scene yet: if it waits in _add, one queued addition is cancelled. Example:
            // add(e) then remove(e) in one step leaves e out of the scene.
            if (!e->_scene) {
                cancelQueuedAdd(e.get());
                continue;
            }
            // An entity of another scene is left alone.
            if (e->_scene != this) continue;
            // removed() runs while the entity is still linked and its _scene still points here.
            e->removed();
            // The graphic is held by a fresh reference for the length of destroy().
            if (e->_graphic) rt::Ref<Graphic>(e->_graphic)->destroy();
            // Must come before removeUpdate, which refuses an entity whose _scene is still this
            // scene.
            e->_scene = nullptr;
            removeUpdate(e);
            removeRender(e);
            if (!e->_type.empty()) removeType(e);
            if (!e->_name.empty()) unregisterName(e);
            // Tweens are kept unless the entity has autoClear set.
            if (e->autoClear && e->get_hasTween()) e->clearTweens();
        }
        _remove.clear();
        // Also resets the tally used by cancelQueuedAdd, even when nothing was cancelled.
        dropCancelledAdds();
    }
    // With includeAdditions false, queued additions stay in _add for a later call.
    if (includeAdditions && !_add.empty()) {
        for (std::size_t i = 0; i < _add.size(); ++i) {
            rt::Ref<Entity> e = _add[i];
            // Skips null entries, entities already in any scene and repeated queueing of one
            // entity.
            if (!e || e->_scene) continue;
            // Set first: every link operation below requires _scene to be this scene.
            e->_scene = this;
            addUpdate(e);
            addRender(e);
            if (!e->_type.empty()) addType(e);
            if (!e->_name.empty()) registerName(e);
            // added() runs once the entity is on every list it belongs to.
            e->added();
        }
        _add.clear();
    }
    if (!_recycle.empty()) {
        for (std::size_t i = 0; i < _recycle.size(); ++i) {
            rt::Ref<Entity> e = _recycle[i];
            // An entity already pooled (even as the last of its pool) must not be linked again.
            if (!e || e->_scene || e->_recycleNext || e->_pooled) continue;
            // Pools are keyed by class name. The entity becomes the head, so create hands out the
            // most recently recycled one first.
            rt::Ref<Entity>& first = _recycled[e->className()];
            e->_recycleNext = first;
            e->_pooled = true;
            first = e;
        }
        _recycle.clear();
    }
}

namespace {
// A slot for `p` in a table of mask + 1 slots: the product's high bits mix in every bit of the
// address, where entities lie at multiples of their size.
std::size_t tallySlot(const void* p, std::size_t mask) {
    // The multiply-then-shift keeps bits above the low 32. `mask` must be one less than a power of
    // two for the result to index the table.
    return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(p)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The first free slot from `p`'s own, in a table that has free slots.
template <class Table>
std::size_t freeTallySlot(const Table& table, const void* p) {
    // Linear probing from the home slot, wrapping at the end through the mask.
    const std::size_t mask = table.size() - 1;
    std::size_t i = tallySlot(p, mask);
    while (table[i].entity) i = (i + 1) & mask;
    return i;
}
}  // namespace

// Probing can stop at the first free slot because slots are only ever emptied all at once, in
// dropCancelledAdds, so no probe chain has gaps.
Scene::AddTally* Scene::findAddTally(const Entity* e) {
    if (!e || _addTally.empty()) return nullptr;
    const std::size_t mask = _addTally.size() - 1;
    for (std::size_t i = tallySlot(e, mask);; i = (i + 1) & mask) {
        if (_addTally[i].entity == e) return &_addTally[i];
        if (!_addTally[i].entity) return nullptr;
    }
}

Scene::AddTally& Scene::addTally(Entity* e) {
    if (AddTally* t = findAddTally(e)) return *t;
    // At most half full, so that probes stay short.
    if ((_addTallyUsed.size() + 1) * 2 > _addTally.size()) {
        // After the swap, `old` holds the previous entries. Only the slots listed in _addTallyUsed
        // are reinserted, and each listed slot is updated to its new index.
        std::vector<AddTally> old(std::max<std::size_t>(64, _addTally.size() * 2));
        old.swap(_addTally);
        for (std::size_t& slot : _addTallyUsed) {
            const std::size_t i = freeTallySlot(_addTally, old[slot].entity);
            _addTally[i] = old[slot];
            slot = i;
        }
    }
    // After the growth check, the table is at most half full, so this probe finds a free slot.
    const std::size_t i = freeTallySlot(_addTally, e);
    _addTally[i].entity = e;
    _addTallyUsed.push_back(i);
    return _addTally[i];
}

void Scene::cancelQueuedAdd(Entity* e) {
    if (_add.empty()) return;
    // Tallies lazily: only additions from _addCounted on are counted. Repeated removals in one
    // pass do not recount _add, and additions queued by hooks in the meantime are still seen.
    for (; _addCounted < _add.size(); ++_addCounted)
        if (Entity* queued = _add[_addCounted].get()) ++addTally(queued).queued;
    AddTally* t = findAddTally(e);
    // Nothing to cancel when e is not queued or all its queued additions are already cancelled.
    // Example: add(e) twice and remove(e) once leave queued 1 and cancelled 1, and e joins once,
    // from its second occurrence.
    if (!t || t->queued == 0) return;
    --t->queued;
    ++t->cancelled;
    _addCancels = true;
}

void Scene::dropCancelledAdds() {
    // The compaction runs only after a cancellation; the tally is reset in either case.
    if (_addCancels) {
        // The earliest occurrences of each entity go, the rest keep their order.
        std::size_t kept = 0;
        // Stable in-place compaction: each cancelled count is spent on the earliest occurrences of
        // its entity.
        for (std::size_t i = 0; i < _add.size(); ++i) {
            AddTally* t = findAddTally(_add[i].get());
            if (t && t->cancelled > 0) {
                --t->cancelled;
                continue;
            }
            if (kept != i) _add[kept] = std::move(_add[i]);
            ++kept;
        }
        _add.resize(kept);
        _addCancels = false;
    }
    // Only the used slots are emptied, so the table keeps its size for the next step.
    for (std::size_t slot : _addTallyUsed) _addTally[slot] = AddTally{};
    _addTallyUsed.clear();
    _addCounted = 0;
}

// Keeps join order and renumbers _updateSlot, which removeUpdate uses to find an entity's entry.
void Scene::compactUpdateOrder() {
    std::size_t kept = 0;
    for (Entity* e : _updateOrder)
        if (e) {
            e->_updateSlot = kept;
            _updateOrder[kept++] = e;
        }
    _updateOrder.resize(kept);
    _updateHoles = 0;
}

void Scene::update() {
    Walk walk(*this);
    // Far enough ahead for the fetches to overlap, near enough to stay in the cache.
    constexpr std::size_t ahead = 8;
    // From the back: the newest entity is updated first, the order the update links run.
    for (std::size_t i = _updateOrder.size(); i-- > 0;) {
        // The entity eight slots ahead gets two cache lines fetched, and its graphic is fetched
        // four slots ahead. __builtin_prefetch is only a hint and changes no result.
        if (i >= ahead)
            if (const Entity* next = _updateOrder[i - ahead]) {
                __builtin_prefetch(next);
                __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
            }
        if (i >= ahead / 2)
            if (const Entity* near = _updateOrder[i - ahead / 2]; near && near->_graphic)
                __builtin_prefetch(near->_graphic.get());
        Entity* e = _updateOrder[i];
        if (!e) continue;
        // An inactive entity skips its tweens and update, yet its graphic is still updated when
        // active.
        if (e->active) {
            if (e->_tween) e->updateTweens();
            e->update();
        }
        // The graphic is held by a fresh reference while it updates.
        if (e->_graphic && e->_graphic->active) rt::Ref<Graphic>(e->_graphic)->update();
    }
}

void Scene::render() {
    Walk walk(*this);
    // Sorts only when a layer was added or emptied since the last sort. The default layerSort
    // orders _layerList ascending.
    if (_layerSort) {
        if (_layerList.size() > 1)
            std::sort(_layerList.begin(), _layerList.end(), [this](int a, int b) { return layerSort(a, b) < 0; });
        _layerSort = false;
    }
    // A render() that renders the scene again walks on its own; this walk resumes as it was, also
    // when a render() throws.
    struct Resume {
        Scene& scene;
        const DrawWalk outer;
        ~Resume() { scene._draw = outer; }
    } resume{*this, _draw};
    // A fresh walk: on, not yet listed, no next entity.
    _draw = DrawWalk{true, false, nullptr, 0};
    // Starts at the end of _layerList, the largest layer number under the default layerSort, so
    // that layer is drawn first, behind the others. Stops as soon as the rest has been listed.
    for (std::size_t i = _layerList.size(); i-- > 0 && !_draw.listed;) {
        auto it = _layers.find(_layerList[i]);
        if (it == _layers.end()) continue;
        _draw.layer = i;
        // Within a layer, from last to first, back to front. The next entity is read before
        // render(), so orderChanging can list the rest from it; once the rest is listed, this loop
        // ends and the list takes over.
        for (Entity* e = it->second.last; e && !_draw.listed; e = _draw.next) {
            _draw.next = e->_renderPrev;
            if (e->visible) e->render();
        }
    }
    if (_draw.listed) {
        // Indexed, the size read each time: a render() may list the rest again for a walk of its own.
        // Every entity listed stays alive: none leaves the scene during the walk.
        for (std::size_t k = 0; k < _drawRest.size(); ++k)
            if (Entity* e = _drawRest[k]; e->visible) e->render();
    }
}

// Only the first change during a render walk takes the snapshot; outside a walk this does nothing.
void Scene::orderChanging() {
    if (!_draw.on || _draw.listed) return;
    _draw.listed = true;
    _drawRest.clear();
    // Lists the rest in the walk's own order: the current layer from the entity due next, then
    // every earlier entry of _layerList, each from last to first. Example: with _layerList [1, 5],
    // walking layer 5 with B next lists B and the entities behind it in layer 5, then all of layer
    // 1.
    for (Entity* e = _draw.next; e; e = e->_renderPrev) _drawRest.push_back(e);
    for (std::size_t i = _draw.layer; i-- > 0;) {
        auto it = _layers.find(_layerList[i]);
        if (it == _layers.end()) continue;
        for (Entity* e = it->second.last; e; e = e->_renderPrev) _drawRest.push_back(e);
    }
}

// ---- Link operations -----------------------------------------------------------------------------

// The link operations act only where they keep the lists whole: an entity is linked once, into the
// scene it belongs to, and unlinked only from the scene whose list holds it. The update list owns
// the scene's entities, so an entity leaves it only once it has left the scene.

void Scene::addUpdate(const rt::Ref<Entity>& e) {
    // Links only a member of this scene that is not yet on the update list, at the head. The new
    // entity takes over the reference to the old head, which is how the list owns its entities.
    if (!e || e->_updateIn || e->_scene != this) return;
    e->_updateIn = this;
    if (_updateFirst) {
        _updateFirst->_updatePrev = e.get();
        e->_updateNext = std::move(_updateFirst);
    } else {
        e->_updateNext = nullptr;
    }
    e->_updatePrev = nullptr;
    _updateFirst = e;
    // Appended, so _updateOrder runs oldest first while the links run newest first. _updateSlot
    // records the entry for removal.
    e->_updateSlot = _updateOrder.size();
    _updateOrder.push_back(e.get());
    ++_count;
    ++classCountOf(*e);
}

void Scene::removeUpdate(const rt::Ref<Entity>& e) {
    // Refused while e still belongs to this scene; updateLists clears _scene before calling this.
    if (!e || e->_updateIn != this || e->_scene == this) return;
    e->_updateIn = nullptr;
    rt::Ref<Entity> keep(e);  // the links below may hold the last owning reference
    if (_updateFirst == e) _updateFirst = e->_updateNext;
    if (e->_updateNext) e->_updateNext->_updatePrev = e->_updatePrev;
    if (e->_updatePrev) e->_updatePrev->_updateNext = e->_updateNext;
    e->_updatePrev = nullptr;
    e->_updateNext = nullptr;
    // The entry becomes a hole rather than shifting later entries, so other entities' slots stay
    // valid.
    _updateOrder[e->_updateSlot] = nullptr;
    ++_updateHoles;
    --_count;
    // An empty list resets the vector outright.
    if (!_updateFirst) {
        _updateOrder.clear();
        _updateHoles = 0;
    } else if (_updateHoles > 64 && _updateHoles * 2 > _updateOrder.size()) {
        compactUpdateOrder();
    }
    // A class count can drop to zero, but its entry stays in _classCount.
    --classCountOf(*e);
}

int& Scene::classCountOf(const Entity& e) {
    // Classes are compared by record address.
    const rt::ClassInfo* cls = &e.classInfo();
    // Entities mostly join and leave in runs of one class.
    if (cls == _lastClass) return *_lastClassCount;
    // A class seen for the first time gets its count entry by name, created at zero if new, and
    // the pointer is kept in _classCountOf.
    int*& count = _classCountOf[cls];
    if (!count) count = &_classCount[cls->name()];
    _lastClass = cls;
    _lastClassCount = count;
    return *count;
}

void Scene::addRender(const rt::Ref<Entity>& e) {
    if (!e || e->_renderIn || e->_scene != this) return;
    // Called before any link changes, so a render walk under way lists its remaining order first.
    orderChanging();
    e->_renderIn = this;
    // Creates the layer's entry on first use.
    RenderLayer& l = _layers[e->_layer];
    // New entities go to the front of the layer, so they are drawn last.
    if (l.first) {
        e->_renderNext = l.first;
        l.first->_renderPrev = e.get();
        ++l.count;
    } else {
        // The first entity of a layer is also its last. The layer number joins _layerList and a
        // sort is requested.
        l.last = e.get();
        _layerList.push_back(e->_layer);
        _layerSort = true;
        e->_renderNext = nullptr;
        l.count = 1;
    }
    l.first = e.get();
    e->_renderPrev = nullptr;
}

void Scene::removeRender(const rt::Ref<Entity>& e) {
    if (!e || e->_renderIn != this) return;
    orderChanging();
    e->_renderIn = nullptr;
    // Looked up by the entity's current _layer, which must still be the layer it was linked under.
    RenderLayer& l = _layers[e->_layer];
    if (e->_renderNext) e->_renderNext->_renderPrev = e->_renderPrev;
    else l.last = e->_renderPrev;
    if (e->_renderPrev) {
        e->_renderPrev->_renderNext = e->_renderNext;
    } else {
        l.first = e->_renderNext;
        // Example: _layerList [3, 7, 9] with layer 3 emptied becomes [9, 7], resorted at the next
        // render. A single-entry list is just popped.
        if (!l.first && !_layerList.empty()) {
            // The layer is empty: the last layer number takes its place in the list.
            if (_layerList.size() > 1) {
                auto it = std::find(_layerList.begin(), _layerList.end(), e->_layer);
                if (it != _layerList.end()) *it = _layerList.back();
                _layerSort = true;
            }
            _layerList.pop_back();
        }
    }
    // The layer's entry stays in _layers with its count lowered, down to zero.
    --l.count;
    e->_renderPrev = e->_renderNext = nullptr;
}

void Scene::addType(const rt::Ref<Entity>& e) {
    // Linked only for a member of this scene with a non-empty type, at the head, so walks over a
    // type start from its newest entity.
    if (!e || e->_typeIn || e->_scene != this || e->_type.empty()) return;
    e->_typeIn = this;
    TypeList& t = _types[e->_type];
    if (t.first) {
        t.first->_typePrev = e.get();
        e->_typeNext = t.first;
        ++t.count;
    } else {
        e->_typeNext = nullptr;
        t.count = 1;
    }
    e->_typePrev = nullptr;
    t.first = e.get();
}

void Scene::removeType(const rt::Ref<Entity>& e) {
    if (!e || e->_typeIn != this) return;
    e->_typeIn = nullptr;
    // Found by the entity's current _type, which must be the one it was linked under. The entry
    // stays, with its count lowered.
    TypeList& t = _types[e->_type];
    if (t.first == e.get()) t.first = e->_typeNext;
    if (e->_typeNext) e->_typeNext->_typePrev = e->_typePrev;
    if (e->_typePrev) e->_typePrev->_typeNext = e->_typeNext;
    e->_typePrev = e->_typeNext = nullptr;
    --t.count;
}

// The map does not own: only an entity of this scene is entered, and it is taken out as it leaves.
void Scene::registerName(const rt::Ref<Entity>& e) {
    // A later entity with the same name overwrites the earlier one's entry.
    if (e && e->_scene == this && !e->_name.empty()) _entityNames[e->_name] = e.get();
}

void Scene::unregisterName(const rt::Ref<Entity>& e) {
    // Erases by name, whatever entity the name maps to.
    if (e) _entityNames.erase(e->_name);
}

// ---- Creation and recycling pools ---------------------------------------------------------------------

rt::Ref<Entity> Scene::create(const rt::ClassInfo& classObject, bool addNow) {
    // A pooled entity is taken from the head of its class's pool, the last one recycled, and
    // unlinked from the pool before reuse.
    rt::Ref<Entity> e;
    auto pool = _recycled.find(classObject.name());
    if (pool != _recycled.end() && pool->second) {
        e = pool->second;
        pool->second = std::move(e->_recycleNext);
        e->_recycleNext = nullptr;
        e->_pooled = false;
    } else {
        // Otherwise built with no constructor arguments. When that yields null, so does create.
        rt::Ref<rt::Object> made = rt::createInstance(classObject, {});
        if (!made) return nullptr;
        e = rt::cast<Entity>(made);
    }
    // addNow only queues the entity; it joins at the next updateLists.
    return addNow ? add(e) : e;
}

void Scene::clearRecycled(const std::string& className) {
    auto pool = _recycled.find(className);
    if (pool == _recycled.end()) return;
    // Unlinked one by one (no recursive release); an entity seen twice would end the walk.
    rt::Ref<Entity> e = std::move(pool->second);
    // Each pooled flag is cleared as its entity leaves the chain. The walk stops at an entity not
    // marked pooled.
    while (e && e->_pooled) {
        e->_pooled = false;
        // The next link is moved out before e is replaced, so entities are released one at a time
        // rather than recursively.
        rt::Ref<Entity> next = std::move(e->_recycleNext);
        e = std::move(next);
    }
}

void Scene::clearRecycledAll() {
    std::vector<std::string> names;
    // Only pools holding an entity are cleared, each by the class name of its head.
    for (const auto& [name, first] : _recycled)
        if (first) names.push_back(first->className());
    for (const std::string& name : names) clearRecycled(name);
}

rt::Ref<Entity> Scene::createNamed(const std::string& className, bool addNow) {
    // An unregistered name yields null instead of throwing.
    const rt::ClassInfo* cls = rt::findClass(className);
    return cls ? create(*cls, addNow) : nullptr;
}

}  // namespace com::brimlet
