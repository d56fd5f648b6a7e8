// Scene: lookups by type, class, layer and name, and the counts.

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Numbers.h"

namespace com::brimlet {

// ---- Lookups ---------------------------------------------------------------------------------------

int Scene::get_layerNearest() const { return _count == 0 || _layerList.empty() ? 0 : _layerList.front(); }

// The front of _layerList is the nearest layer and the back the farthest. With no entities, both
// report 0.
int Scene::get_layerFarthest() const { return _count == 0 || _layerList.empty() ? 0 : _layerList.back(); }

// This is the head of the nearest layer's render list. It is null when the scene is empty or that
// layer has no record.
rt::Ref<Entity> Scene::get_nearest() const {
    if (_count == 0 || _layerList.empty()) return nullptr;
    auto it = _layers.find(_layerList.front());
    return it == _layers.end() ? nullptr : rt::Ref<Entity>(it->second.first);
}

// This is the tail of the farthest layer's render list.
rt::Ref<Entity> Scene::get_farthest() const {
    if (_count == 0 || _layerList.empty()) return nullptr;
    auto it = _layers.find(_layerList.back());
    return it == _layers.end() ? nullptr : rt::Ref<Entity>(it->second.last);
}

int Scene::get_mouseX() const {
    // Screen mouse plus camera offset gives scene coordinates. A missing screen or camera counts
    // as 0, and the sum is truncated.
    double m = Brim::screen ? Brim::screen->get_mouseX() : 0;
    return rt::toInt(m + (Brim::camera ? Brim::camera->x : 0));
}

int Scene::get_mouseY() const {
    double m = Brim::screen ? Brim::screen->get_mouseY() : 0;
    return rt::toInt(m + (Brim::camera ? Brim::camera->y : 0));
}

Entity* Scene::firstOfType(const std::string& type) const {
    auto it = _types.find(type);
    // This is the head of the type's list, linked through _typeNext, and null for an unknown type.
    return it == _types.end() ? nullptr : it->second.first;
}

void Scene::getAll(const rt::Ref<rt::Array>& results) const {
    if (!results) return;
    // The walk follows update order. Results are appended to the array, never cleared.
    for (Entity* e = _updateFirst.get(); e; e = e->_updateNext.get()) results->push(rt::Dynamic(e));
}

void Scene::getType(const std::string& type, const rt::Ref<rt::Array>& results) const {
    if (!results) return;
    for (Entity* e = firstOfType(type); e; e = e->_typeNext) results->push(rt::Dynamic(e));
}

void Scene::getClass(const rt::ClassInfo& classObject, const rt::Ref<rt::Array>& results) const {
    if (!results) return;
    for (Entity* e = _updateFirst.get(); e; e = e->_updateNext.get())
        if (e->isInstanceOf(classObject)) results->push(rt::Dynamic(e));
}

void Scene::getLayer(int layer, const rt::Ref<rt::Array>& results) const {
    if (!results) return;
    auto it = _layers.find(layer);
    if (it == _layers.end()) return;
    // Entities are pushed from the layer's tail back to its head, the reverse of render-list
    // order.
    for (Entity* e = it->second.last; e; e = e->_renderPrev) results->push(rt::Dynamic(e));
}

rt::Ref<Entity> Scene::getInstance(const std::string& name) const {
    auto it = _entityNames.find(name);
    return it == _entityNames.end() ? nullptr : rt::Ref<Entity>(it->second);
}

rt::Ref<Entity> Scene::typeFirst(const std::string& type) const {
    // An empty update list gives null before the type table is looked at.
    if (!_updateFirst) return nullptr;
    return rt::Ref<Entity>(firstOfType(type));
}

rt::Ref<Entity> Scene::classFirst(const rt::ClassInfo& classObject) const {
    for (Entity* e = _updateFirst.get(); e; e = e->_updateNext.get())
        if (e->isInstanceOf(classObject)) return rt::Ref<Entity>(e);
    return nullptr;
}

rt::Ref<Entity> Scene::layerFirst(int layer) const {
    if (!_updateFirst) return nullptr;
    auto it = _layers.find(layer);
    return it == _layers.end() ? nullptr : rt::Ref<Entity>(it->second.first);
}

rt::Ref<Entity> Scene::layerLast(int layer) const {
    if (!_updateFirst) return nullptr;
    auto it = _layers.find(layer);
    return it == _layers.end() ? nullptr : rt::Ref<Entity>(it->second.last);
}

int Scene::layerCount(int layer) const {
    // A negative layer reports 0 without a lookup.
    if (layer < 0) return 0;
    auto it = _layers.find(layer);
    return it == _layers.end() ? 0 : it->second.count;
}

int Scene::typeCount(const std::string& type) const {
    auto it = _types.find(type);
    return it == _types.end() ? 0 : it->second.count;
}

int Scene::classCount(const std::string& className) const {
    // This reads a counter kept per class name and does not walk the entities, unlike getClass.
    auto it = _classCount.find(className);
    return it == _classCount.end() ? 0 : it->second;
}

void Scene::getClassNamed(const std::string& className, const rt::Ref<rt::Array>& results) const {
    // An unknown name leaves results unchanged.
    if (const rt::ClassInfo* cls = rt::findClass(className)) getClass(*cls, results);
}

rt::Ref<Entity> Scene::classFirstNamed(const std::string& className) const {
    const rt::ClassInfo* cls = rt::findClass(className);
    return cls ? classFirst(*cls) : nullptr;
}

}  // namespace com::brimlet
