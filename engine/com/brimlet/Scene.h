#pragma once
// A game screen's entities, in intrusive lists: update list, a render list per layer, a list per
// collision type, a name map and per-class recycling pools. Changes are queued and applied by
// updateLists, never during a walk.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/brimlet/Entity.h"
#include "rt/Array.h"

namespace com::brimlet {

class Scene : public Tweener {
    BRIM_CLASS(Scene, Tweener)
public:
    Scene();
    ~Scene() override;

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

    // ---- Creation, recycling pools, layer order, lookups and collision queries ----------------------
    // `classObject` is a registered class; by name it is given as the class's registered name.

    // An entity of the class, the most recently recycled one when its pool holds any (as it was
    // left, constructor not run again), else a new one; queued for adding when `addNow`.
    virtual rt::Ref<Entity> create(const rt::ClassInfo& classObject, bool addNow = true);
    template <class T>
    rt::Ref<T> create(bool addNow = true) {
        return rt::dynamicCast<T>(create(T::staticClass(), addNow));
    }
    virtual void clearRecycled(const std::string& className);
    virtual void clearRecycledAll();

    // Reordering inside the entity's own layer; false when e is in another scene or already there.
    virtual bool bringToFront(const rt::Ref<Entity>& e);
    virtual bool sendToBack(const rt::Ref<Entity>& e);
    virtual bool bringForward(const rt::Ref<Entity>& e);
    virtual bool sendBackward(const rt::Ref<Entity>& e);
    virtual bool isAtFront(const rt::Ref<Entity>& e) const;
    virtual bool isAtBack(const rt::Ref<Entity>& e) const;

    // Lookups; the get* ones append to `results`.
    virtual int get_count() const { return _count; }
    virtual rt::Ref<Entity> get_first() const { return _updateFirst; }
    virtual int get_layers() const { return int(_layerList.size()); }
    virtual int get_layerNearest() const;
    virtual int get_layerFarthest() const;
    virtual rt::Ref<Entity> get_nearest() const;
    virtual rt::Ref<Entity> get_farthest() const;
    virtual int get_uniqueTypes() const { return int(_types.size()); }
    virtual int get_mouseX() const;
    virtual int get_mouseY() const;
    virtual void getAll(const rt::Ref<rt::Array>& results) const;
    virtual void getType(const std::string& type, const rt::Ref<rt::Array>& results) const;
    virtual void getClass(const rt::ClassInfo& classObject, const rt::Ref<rt::Array>& results) const;
    virtual void getLayer(int layer, const rt::Ref<rt::Array>& results) const;
    virtual rt::Ref<Entity> getInstance(const std::string& name) const;
    virtual rt::Ref<Entity> typeFirst(const std::string& type) const;
    virtual rt::Ref<Entity> classFirst(const rt::ClassInfo& classObject) const;
    virtual rt::Ref<Entity> layerFirst(int layer) const;
    virtual rt::Ref<Entity> layerLast(int layer) const;
    virtual int layerCount(int layer) const;
    virtual int typeCount(const std::string& type) const;
    virtual int classCount(const std::string& className) const;

    // Collision queries over one type, walked from the entity that joined it last.
    virtual rt::Ref<Entity> collideRect(const std::string& type, double rectX, double rectY, double rectWidth,
                                        double rectHeight);
    virtual rt::Ref<Entity> collidePoint(const std::string& type, double pointX, double pointY);
    virtual rt::Ref<Entity> collideLine(const std::string& type, int x1, int y1, int x2, int y2, int spacing = 1,
                                        const rt::Ref<nme::geom::Point>& lastFree = nullptr);
    virtual void collideRectInto(const std::string& type, double rectX, double rectY, double rectWidth,
                                 double rectHeight, const rt::Ref<rt::Array>& results);
    virtual void collidePointInto(const std::string& type, double pointX, double pointY,
                                  const rt::Ref<rt::Array>& results);
    virtual void collideCircleInto(const std::string& type, double centerX, double centerY, double radius,
                                   const rt::Ref<rt::Array>& results);

    // Nearest queries: squared distances, the earliest in type-list order on ties.
    virtual rt::Ref<Entity> nearestToRect(const std::string& type, double rectX, double rectY, double rectWidth,
                                          double rectHeight);
    virtual rt::Ref<Entity> nearestToEntity(const std::string& type, const rt::Ref<Entity>& e,
                                            bool byHitbox = false);
    virtual rt::Ref<Entity> nearestToClass(const std::string& type, const rt::Ref<Entity>& e,
                                           const rt::ClassInfo& classObject, bool byHitbox = false);
    virtual rt::Ref<Entity> nearestToPoint(const std::string& type, double pointX, double pointY,
                                           bool byHitbox = false);

    static double squareRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2,
                              double h2);
    static double squarePointRect(double px, double py, double rx, double ry, double rw, double rh);
    static double squarePoints(double x1, double y1, double x2, double y2);

private:
    // An entity's collision tests walk the scene's type lists.
    friend class Entity;

    // The class-taking operations by name, with the class's registered name in place of the class.
    rt::Ref<Entity> createNamed(const std::string& className, bool addNow);
    void getClassNamed(const std::string& className, const rt::Ref<rt::Array>& results) const;
    rt::Ref<Entity> classFirstNamed(const std::string& className) const;
    rt::Ref<Entity> nearestToClassNamed(const std::string& type, const rt::Ref<Entity>& e,
                                        const std::string& className, bool byHitbox);

    // Drops the earliest still-queued addition of `e` (a removal of an entity that has not joined).
    void cancelQueuedAdd(Entity* e);
    // Takes the cancelled additions out of `_add`, in one pass.
    void dropCancelledAdds();

    // While the scene walks its lists (update, render, list maintenance) a request for list
    // maintenance waits for the engine's next pass: the walk holds plain pointers into the lists.
    class Walk;
    int _walking = 0;
    // For cancelQueuedAdd: how many times each entity is still queued in `_add[0, _addCounted)`,
    // and how many of its earliest occurrences are cancelled. An open-addressed table (a power of
    // two in size, null where free) emptied slot by slot after each pass: a step that adds and
    // removes many entities allocates nothing once the table has grown to it.
    struct AddTally {
        Entity* entity = nullptr;
        int queued = 0;
        int cancelled = 0;
    };
    std::vector<AddTally> _addTally;
    std::vector<std::size_t> _addTallyUsed;  // the slots taken, in the order taken
    bool _addCancels = false;
    std::size_t _addCounted = 0;
    AddTally* findAddTally(const Entity* e);
    AddTally& addTally(Entity* e);

    // The entity of `type` that joined last, the start of a walk over the type.
    Entity* firstOfType(const std::string& type) const;
    // The entity of `type` with the strictly smallest `distance`; null for a type without entities.
    template <class F>
    rt::Ref<Entity> nearestOfType(const std::string& type, F distance) const;

    // The render walk under way: the entity it draws next, in the layer at _layerList[layer].
    // Before the drawing order first changes during the walk (an entity's render() moving one),
    // what is left to draw is listed in _drawRest, and the walk goes on from that list: the frame
    // draws the order it began with, and the change shows from the next frame.
    struct DrawWalk {
        bool on = false;
        bool listed = false;
        Entity* next = nullptr;
        std::size_t layer = 0;
    };
    DrawWalk _draw;
    std::vector<Entity*> _drawRest;
    void orderChanging();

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
    // Each class's count in _classCount, found by its class record rather than by hashing its
    // name for every entity that joins or leaves (the map's entries stay where they are).
    std::unordered_map<const rt::ClassInfo*, int*> _classCountOf;
    const rt::ClassInfo* _lastClass = nullptr;
    int* _lastClassCount = nullptr;
    int& classCountOf(const Entity& e);
    // Counts live in a map keyed by layer number, so negative or far-off layers cost nothing.
    std::map<int, RenderLayer> _layers;
    std::vector<int> _layerList;
    bool _layerSort = false;
    int _count = 0;
    rt::Ref<Entity> _updateFirst;
    // The update list in the order its entities joined, oldest first. The update walk reads it from
    // the back (newest first, as the links run) instead of chasing the links across memory, and so
    // can fetch the entities ahead of their turn. A removed entity leaves a null until holes abound.
    std::vector<Entity*> _updateOrder;
    std::size_t _updateHoles = 0;
    void compactUpdateOrder();
    std::vector<rt::Ref<Entity>> _recycle;
    std::vector<rt::Ref<Entity>> _remove;
    std::vector<rt::Ref<Entity>> _add;
};

}  // namespace com::brimlet
