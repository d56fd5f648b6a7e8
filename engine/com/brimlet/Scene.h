#pragma once
// A game screen's entities, in intrusive lists: update list, a render list per layer, a list per
// collision type, a name map and per-class recycling pools. Changes are queued and applied by
// updateLists, never during a walk.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/brimlet/Entity.h"

namespace com::brimlet {

class Scene : public Tweener {
    BRIM_CLASS(Scene, Tweener)
public:
    Scene();
    ~Scene() override;

    // One layer's render list: `first` is drawn last (in front), `last` first (at the back).
    struct RenderLayer {
        Entity* first = nullptr;
        Entity* last = nullptr;
        int count = 0;
    };
    struct TypeList {
        Entity* first = nullptr;
        int count = 0;
    };

    std::unordered_map<std::string, Entity*> _entityNames;
    std::unordered_map<std::string, rt::Ref<Entity>> _recycled;
    std::unordered_map<std::string, TypeList> _types;
    std::unordered_map<std::string, int> _classCount;
    // Counts live in a map keyed by layer number, so negative or far-off layers cost nothing.
    std::map<int, RenderLayer> _layers;
    std::vector<int> _layerList;
    bool _layerSort = false;
    int _count = 0;
    rt::Ref<Entity> _updateFirst;
    std::vector<rt::Ref<Entity>> _recycle;
    std::vector<rt::Ref<Entity>> _remove;
    std::vector<rt::Ref<Entity>> _add;
    rt::Ref<nme::geom::Point> camera;
    bool visible = true;

    // Queueing.
    virtual rt::Ref<Entity> add(const rt::Ref<Entity>& e);
    virtual rt::Ref<Entity> remove(const rt::Ref<Entity>& e);
    virtual void removeAll();
    virtual void addList(const rt::Dynamic& list);
    virtual void removeList(const rt::Dynamic& list);
    virtual rt::Ref<Entity> addGraphic(const rt::Ref<Graphic>& graphic, int layer = 10, double x = 0, double y = 0);
    virtual rt::Ref<Entity> addMask(const rt::Ref<Mask>& mask, const std::string& type, int x = 0, int y = 0);
    virtual rt::Ref<Entity> recycle(const rt::Ref<Entity>& e);

    // List maintenance and the step.
    virtual void updateLists(bool includeAdditions = true);
    void update() override;
    virtual void render();
    virtual int layerSort(int a, int b) const { return a > b ? 1 : (a < b ? -1 : 0); }

    // Link operations.
    virtual void addUpdate(const rt::Ref<Entity>& e);
    virtual void removeUpdate(const rt::Ref<Entity>& e);
    virtual void addRender(const rt::Ref<Entity>& e);
    virtual void removeRender(const rt::Ref<Entity>& e);
    virtual void addType(const rt::Ref<Entity>& e);
    virtual void removeType(const rt::Ref<Entity>& e);
    virtual void registerName(const rt::Ref<Entity>& e);
    virtual void unregisterName(const rt::Ref<Entity>& e);

    // Lifecycle hooks.
    virtual void begin() {}
    virtual void end() {}
    virtual void focusLost() {}
    virtual void focusGained() {}

    // Snapshots of the maps for access by name.
    rt::Ref<rt::Object> get__layerList() const;
    rt::Ref<rt::Object> get__layerCount() const;
    rt::Ref<rt::Object> get__typeCount() const;
    rt::Ref<rt::Object> get__classCount() const;
    rt::Ref<rt::Object> get__entityNames() const;
    rt::Ref<rt::Object> get__renderFirst() const;
    rt::Ref<rt::Object> get__renderLast() const;
    rt::Ref<rt::Object> get__typeFirst() const;
    rt::Ref<rt::Object> get__recycled() const;
};

}  // namespace com::brimlet
