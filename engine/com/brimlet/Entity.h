#pragma once
// A positioned object of a scene: hitbox, graphic, mask, collision type, render layer and name.

#include <string>

#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Tweener.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"

namespace com::brimlet {

class Scene;

class Entity : public Tweener {
    BRIM_CLASS(Entity, Tweener)

private:
    // What the scene's update and render walks read of every entity comes first, together, so
    // that a walk over many entities touches as few cache lines of each as it can.
    rt::Ref<Graphic> _graphic;
    Entity* _renderPrev = nullptr;
    Scene* _scene = nullptr;
    // Scratch points shared with every entity (Brim.point2 and Brim.point).
    rt::Ref<nme::geom::Point> _camera;
    rt::Ref<nme::geom::Point> _point;

public:
    double y = 0;
    double x = 0;
    rt::Ref<nme::display::BitmapData> renderTarget;
    bool collidable = true;
    bool visible = true;
    rt::Ref<Mask> HITBOX;
    int originY = 0;
    int originX = 0;
    int height = 0;
    int width = 0;

    Entity() = default;
    ~Entity() override;
    void construct(double x = 0, double y = 0, const rt::Ref<Graphic>& graphic = nullptr,
                   const rt::Ref<Mask>& mask = nullptr);

    // Hooks.
    void update() override {}
    virtual void added() {}
    virtual void removed() {}
    virtual void render();

    virtual std::string set_name(const std::string& value);
    virtual std::string get_name() const { return _name; }
    virtual std::string set_type(const std::string& value);
    virtual std::string get_type() const { return _type; }
    virtual int set_layer(int value);
    virtual int get_layer() const { return _layer; }
    virtual rt::Ref<Graphic> set_graphic(const rt::Ref<Graphic>& value);
    virtual rt::Ref<Graphic> get_graphic() const { return _graphic; }
    virtual rt::Ref<Mask> set_mask(const rt::Ref<Mask>& value);
    virtual rt::Ref<Mask> get_mask() const { return _mask; }
    // Adds `g` beside the current graphic, in a Graphiclist when there is one already; returns `g`.
    virtual rt::Ref<Graphic> addGraphic(const rt::Ref<Graphic>& g);

    virtual double get_left() const { return x - originX; }
    virtual double get_right() const { return x - originX + width; }
    virtual double get_top() const { return y - originY; }
    virtual double get_bottom() const { return y - originY + height; }
    virtual double get_centerX() const { return x - originX + width * 0.5; }
    virtual double get_centerY() const { return y - originY + height * 0.5; }
    virtual double get_halfWidth() const { return width * 0.5; }
    virtual double get_halfHeight() const { return height * 0.5; }
    virtual rt::Ref<Scene> get_scene() const;
    virtual rt::Ref<Scene> get_world() const;
    // Whether the box (and the mask) meets the screen-sized rectangle at the camera, edges counting.
    virtual bool get_onCamera();

    virtual void setHitbox(int width = 0, int height = 0, int originX = 0, int originY = 0);
    virtual void setHitboxTo(const rt::Dynamic& o);
    virtual void setOrigin(int x = 0, int y = 0);
    virtual void centerOrigin();
    virtual void centerGraphicInRect();
    virtual bool moveCollideX(const rt::Ref<Entity>&) { return true; }
    virtual bool moveCollideY(const rt::Ref<Entity>&) { return true; }

    // ---- Collision and movement -------------------------------------------------------------------
    // Tests place this entity at a trial position (x, y); its real position is back on return,
    // also when a mask raises. Boxes that only touch do not collide, except in collideRect.
    virtual rt::Ref<Entity> collide(const std::string& type, double x, double y);
    // `typeList` is a type name or an array of them, tried in order.
    virtual rt::Ref<Entity> collideTypes(const rt::Dynamic& typeList, double x, double y);
    virtual void collideInto(const std::string& type, double x, double y, const rt::Ref<rt::Array>& into);
    virtual void collideTypesInto(const rt::Dynamic& typeList, double x, double y, const rt::Ref<rt::Array>& into);
    virtual rt::Ref<Entity> collideWith(const rt::Ref<Entity>& other, double x, double y);
    virtual bool collideRect(double x, double y, double rectX, double rectY, double rectWidth, double rectHeight);
    virtual bool collidePoint(double x, double y, double pointX, double pointY);
    virtual double distanceFrom(const rt::Ref<Entity>& other, bool byHitboxes = false);
    virtual double distanceToPoint(double pointX, double pointY, bool byHitbox = false);
    virtual double distanceToRect(double rectX, double rectY, double rectWidth, double rectHeight);
    // `solid` is null, a type name or an array of them; fractions are carried in _moveX, _moveY.
    virtual void moveBy(double dx, double dy, const rt::Dynamic& solid = {}, bool stepwise = false);
    virtual void moveTo(double targetX, double targetY, const rt::Dynamic& solid = {}, bool stepwise = false);
    virtual void moveTowards(double targetX, double targetY, double maxDistance, const rt::Dynamic& solid = {},
                             bool stepwise = false);
    virtual void moveAtAngle(double degrees, double distance, const rt::Dynamic& solid = {}, bool stepwise = false);
    virtual void clampHorizontal(double minX, double maxX, double margin = 0);
    virtual void clampVertical(double minY, double maxY, double margin = 0);

    std::string toString() const override { return className(); }

private:
    // The scene keeps its lists in the entities' link fields and reads their type, name, layer,
    // class and graphic as it files them.
    friend class Scene;

    // Places an entity at a trial position for the masks to read, and puts it back on every exit.
    class Probe;
    // The strict box test of `a` at its current position against `b`, then the masks.
    static bool overlaps(Entity& a, Entity& b);
    // The scene's camera, or the engine's while the entity is in no scene.
    const nme::geom::Point& viewCamera() const;
    // The class name by name, as `_class`; the registered name, kept by the class registry.
    std::string classText() const { return className(); }

    double _moveY = 0;
    double _moveX = 0;
    double _y = 0;
    double _x = 0;
    rt::Ref<Mask> _mask;

    // Links kept by the scene. The update list and the recycling pools own their entities; the other
    // links and `_scene` do not.
    rt::Ref<Entity> _recycleNext;
    Entity* _typeNext = nullptr;
    Entity* _typePrev = nullptr;
    Entity* _renderNext = nullptr;
    rt::Ref<Entity> _updateNext;
    Entity* _updatePrev = nullptr;
    // In a recycling pool; keeps an entity from being pooled twice.
    bool _pooled = false;
    // The scene whose update, render and type list holds this entity, each null when none: a link
    // operation called twice, or on another scene's entity, then changes nothing.
    Scene* _updateIn = nullptr;
    Scene* _renderIn = nullptr;
    Scene* _typeIn = nullptr;
    // Where the entity sits in its scene's walking order of the update list (Scene::_updateOrder).
    std::size_t _updateSlot = 0;

    std::string _name;
    int _layer = 10;
    std::string _type;
};

}  // namespace com::brimlet
