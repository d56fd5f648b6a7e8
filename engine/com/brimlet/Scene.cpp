#include "com/brimlet/Scene.h"

#include <algorithm>

#include "com/brimlet/Entity.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/DynamicObject.h"

namespace com::brimlet {

BRIM_REFLECT(Scene, "com.brimlet.Scene") {
    r.property("_entityNames", &Scene::get__entityNames)
        .property("_recycled", &Scene::get__recycled)
        .property("_typeCount", &Scene::get__typeCount)
        .property("_typeFirst", &Scene::get__typeFirst)
        .property("_classCount", &Scene::get__classCount)
        .property("_renderLast", &Scene::get__renderLast)
        .property("_renderFirst", &Scene::get__renderFirst)
        .property("_layerCount", &Scene::get__layerCount)
        .property("_layerList", &Scene::get__layerList)
        .field("_layerSort", &Scene::_layerSort)
        .field("_count", &Scene::_count)
        .field("_updateFirst", &Scene::_updateFirst)
        .field("camera", &Scene::camera)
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
        .constructor<>();
}

Scene::Scene() : camera(rt::make<nme::geom::Point>(0, 0)) {}

Scene::~Scene() {
    // The update list owns its entities link by link: unwind it here rather than by recursion.
    rt::Ref<Entity> e = std::move(_updateFirst);
    while (e) {
        e->_scene = nullptr;
        e->_updatePrev = e->_renderNext = e->_renderPrev = e->_typeNext = e->_typePrev = nullptr;
        e = std::move(e->_updateNext);
    }
    for (auto& [name, first] : _recycled) {
        rt::Ref<Entity> p = std::move(first);
        while (p && p->refCount() == 1) p = std::move(p->_recycleNext);
    }
}

// ---- Queueing ------------------------------------------------------------------------------------

rt::Ref<Entity> Scene::add(const rt::Ref<Entity>& e) {
    _add.push_back(e);
    return e;
}

rt::Ref<Entity> Scene::remove(const rt::Ref<Entity>& e) {
    _remove.push_back(e);
    return e;
}

void Scene::removeAll() {
    for (Entity* e = _updateFirst.get(); e; e = e->_updateNext.get()) _remove.emplace_back(e);
}

namespace {
template <class F>
void forEachEntity(const rt::Dynamic& list, F f) {
    if (auto* a = dynamic_cast<rt::Array*>(list.asObject().get())) {
        std::vector<rt::Dynamic> items = a->items;  // a copy: the callee may change the array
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

rt::Ref<Entity> Scene::addGraphic(const rt::Ref<Graphic>& graphic, int layer, double x, double y) {
    auto e = rt::make<Entity>(x, y, graphic);
    if (layer != 10) e->set_layer(layer);
    e->active = false;
    return add(e);
}

rt::Ref<Entity> Scene::addMask(const rt::Ref<Mask>& mask, const std::string& type, int x, int y) {
    auto e = rt::make<Entity>(double(x), double(y), nullptr, mask);
    if (!type.empty()) e->set_type(type);
    e->active = e->visible = false;
    return add(e);
}

rt::Ref<Entity> Scene::recycle(const rt::Ref<Entity>& e) {
    _recycle.push_back(e);
    return remove(e);
}

// ---- List maintenance ----------------------------------------------------------------------------

void Scene::updateLists(bool includeAdditions) {
    // Each pass re-reads its queue's length, so hooks that queue more are served in the same pass.
    if (!_remove.empty()) {
        for (std::size_t i = 0; i < _remove.size(); ++i) {
            rt::Ref<Entity> e = _remove[i];
            if (!e) continue;
            if (!e->_scene) {
                auto it = std::find(_add.begin(), _add.end(), e);
                if (it != _add.end()) _add.erase(it);
                continue;
            }
            if (e->_scene != this) continue;
            e->removed();
            if (e->_graphic) rt::Ref<Graphic>(e->_graphic)->destroy();
            e->_scene = nullptr;
            removeUpdate(e);
            removeRender(e);
            if (!e->_type.empty()) removeType(e);
            if (!e->_name.empty()) unregisterName(e);
            if (e->autoClear && e->get_hasTween()) e->clearTweens();
        }
        _remove.clear();
    }
    if (includeAdditions && !_add.empty()) {
        for (std::size_t i = 0; i < _add.size(); ++i) {
            rt::Ref<Entity> e = _add[i];
            if (!e || e->_scene) continue;
            e->_scene = this;
            addUpdate(e);
            addRender(e);
            if (!e->_type.empty()) addType(e);
            if (!e->_name.empty()) registerName(e);
            e->added();
        }
        _add.clear();
    }
    if (!_recycle.empty()) {
        for (std::size_t i = 0; i < _recycle.size(); ++i) {
            rt::Ref<Entity> e = _recycle[i];
            // An entity already pooled (even as the last of its pool) must not be linked again.
            if (!e || e->_scene || e->_recycleNext || e->_pooled) continue;
            rt::Ref<Entity>& first = _recycled[e->_class];
            e->_recycleNext = first;
            e->_pooled = true;
            first = e;
        }
        _recycle.clear();
    }
}

void Scene::update() {
    for (Entity* e = _updateFirst.get(); e; e = e->_updateNext.get()) {
        if (e->active) {
            if (e->_tween) e->updateTweens();
            e->update();
        }
        if (e->_graphic && e->_graphic->active) rt::Ref<Graphic>(e->_graphic)->update();
    }
}

void Scene::render() {
    if (_layerSort) {
        if (_layerList.size() > 1)
            std::sort(_layerList.begin(), _layerList.end(), [this](int a, int b) { return layerSort(a, b) < 0; });
        _layerSort = false;
    }
    for (std::size_t i = _layerList.size(); i-- > 0;) {
        auto it = _layers.find(_layerList[i]);
        if (it == _layers.end()) continue;
        for (Entity* e = it->second.last; e; e = e->_renderPrev)
            if (e->visible) e->render();
    }
}

// ---- Link operations -----------------------------------------------------------------------------

void Scene::addUpdate(const rt::Ref<Entity>& e) {
    if (_updateFirst) {
        _updateFirst->_updatePrev = e.get();
        e->_updateNext = std::move(_updateFirst);
    } else {
        e->_updateNext = nullptr;
    }
    e->_updatePrev = nullptr;
    _updateFirst = e;
    ++_count;
    ++_classCount[e->_class];
}

void Scene::removeUpdate(const rt::Ref<Entity>& e) {
    rt::Ref<Entity> keep(e);  // the links below may hold the last owning reference
    if (_updateFirst == e) _updateFirst = e->_updateNext;
    if (e->_updateNext) e->_updateNext->_updatePrev = e->_updatePrev;
    if (e->_updatePrev) e->_updatePrev->_updateNext = e->_updateNext;
    e->_updatePrev = nullptr;
    e->_updateNext = nullptr;
    --_count;
    --_classCount[e->_class];
}

void Scene::addRender(const rt::Ref<Entity>& e) {
    RenderLayer& l = _layers[e->_layer];
    if (l.first) {
        e->_renderNext = l.first;
        l.first->_renderPrev = e.get();
        ++l.count;
    } else {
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
    RenderLayer& l = _layers[e->_layer];
    if (e->_renderNext) e->_renderNext->_renderPrev = e->_renderPrev;
    else l.last = e->_renderPrev;
    if (e->_renderPrev) {
        e->_renderPrev->_renderNext = e->_renderNext;
    } else {
        l.first = e->_renderNext;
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
    --l.count;
    e->_renderPrev = e->_renderNext = nullptr;
}

void Scene::addType(const rt::Ref<Entity>& e) {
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
    TypeList& t = _types[e->_type];
    if (t.first == e.get()) t.first = e->_typeNext;
    if (e->_typeNext) e->_typeNext->_typePrev = e->_typePrev;
    if (e->_typePrev) e->_typePrev->_typeNext = e->_typeNext;
    e->_typePrev = e->_typeNext = nullptr;
    --t.count;
}

void Scene::registerName(const rt::Ref<Entity>& e) { _entityNames[e->_name] = e.get(); }

void Scene::unregisterName(const rt::Ref<Entity>& e) { _entityNames.erase(e->_name); }

// ---- Snapshots for access by name ------------------------------------------------------------------

namespace {
template <class Map, class F>
rt::Ref<rt::Object> snapshot(const Map& m, F value) {
    auto o = rt::make<rt::DynamicObject>();
    for (const auto& [k, v] : m) {
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, std::string>) o->set(k, value(v));
        else o->set(std::to_string(k), value(v));
    }
    return o;
}
}  // namespace

rt::Ref<rt::Object> Scene::get__layerList() const {
    auto a = rt::make<rt::Array>();
    for (int l : _layerList) a->push(l);
    return a;
}
rt::Ref<rt::Object> Scene::get__layerCount() const {
    return snapshot(_layers, [](const RenderLayer& l) { return rt::Dynamic(l.count); });
}
rt::Ref<rt::Object> Scene::get__renderFirst() const {
    return snapshot(_layers, [](const RenderLayer& l) { return rt::Dynamic(l.first); });
}
rt::Ref<rt::Object> Scene::get__renderLast() const {
    return snapshot(_layers, [](const RenderLayer& l) { return rt::Dynamic(l.last); });
}
rt::Ref<rt::Object> Scene::get__typeCount() const {
    return snapshot(_types, [](const TypeList& t) { return rt::Dynamic(t.count); });
}
rt::Ref<rt::Object> Scene::get__typeFirst() const {
    return snapshot(_types, [](const TypeList& t) { return rt::Dynamic(t.first); });
}
rt::Ref<rt::Object> Scene::get__classCount() const {
    return snapshot(_classCount, [](int c) { return rt::Dynamic(c); });
}
rt::Ref<rt::Object> Scene::get__entityNames() const {
    return snapshot(_entityNames, [](Entity* e) { return rt::Dynamic(e); });
}
rt::Ref<rt::Object> Scene::get__recycled() const {
    return snapshot(_recycled, [](const rt::Ref<Entity>& e) { return rt::Dynamic(e); });
}

}  // namespace com::brimlet
