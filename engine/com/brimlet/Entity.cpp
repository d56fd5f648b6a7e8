#include "com/brimlet/Entity.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"

namespace com::brimlet {

BRIM_REFLECT(Entity, "com.brimlet.Entity") {
    r.field("_camera", &Entity::_camera)
        .field("_point", &Entity::_point)
        .field("_graphic", &Entity::_graphic)
        .field("_moveY", &Entity::_moveY)
        .field("_moveX", &Entity::_moveX)
        .field("_y", &Entity::_y)
        .field("_x", &Entity::_x)
        .field("_mask", &Entity::_mask)
        .field("HITBOX", &Entity::HITBOX)
        .field("_recycleNext", &Entity::_recycleNext)
        .property("_typeNext", &Entity::get__typeNext)
        .property("_typePrev", &Entity::get__typePrev)
        .property("_renderNext", &Entity::get__renderNext)
        .property("_renderPrev", &Entity::get__renderPrev)
        .field("_updateNext", &Entity::_updateNext)
        .property("_updatePrev", &Entity::get__updatePrev)
        .field("_name", &Entity::_name)
        .field("_layer", &Entity::_layer)
        .field("_type", &Entity::_type)
        .property("_scene", &Entity::get__scene)
        .field("_class", &Entity::_class)
        .field("renderTarget", &Entity::renderTarget)
        .field("originY", &Entity::originY)
        .field("originX", &Entity::originX)
        .field("height", &Entity::height)
        .field("width", &Entity::width)
        .field("y", &Entity::y)
        .field("x", &Entity::x)
        .field("collidable", &Entity::collidable)
        .field("visible", &Entity::visible)
        .property("name", &Entity::get_name, &Entity::set_name)
        .property("type", &Entity::get_type, &Entity::set_type)
        .property("layer", &Entity::get_layer, &Entity::set_layer)
        .property("graphic", &Entity::get_graphic, &Entity::set_graphic)
        .property("mask", &Entity::get_mask, &Entity::set_mask)
        .property("left", &Entity::get_left)
        .property("right", &Entity::get_right)
        .property("top", &Entity::get_top)
        .property("bottom", &Entity::get_bottom)
        .property("centerX", &Entity::get_centerX)
        .property("centerY", &Entity::get_centerY)
        .property("halfWidth", &Entity::get_halfWidth)
        .property("halfHeight", &Entity::get_halfHeight)
        .property("scene", &Entity::get_scene)
        .property("world", &Entity::get_world)
        .method("update", &Entity::update)
        .method("added", &Entity::added)
        .method("removed", &Entity::removed)
        .method("render", &Entity::render)
        .method("centerGraphicInRect", &Entity::centerGraphicInRect)
        .method("centerOrigin", &Entity::centerOrigin)
        .method("setOrigin", &Entity::setOrigin, {0, 0})
        .method("setHitboxTo", &Entity::setHitboxTo)
        .method("setHitbox", &Entity::setHitbox, {0, 0, 0, 0})
        .method("moveCollideX", &Entity::moveCollideX)
        .method("moveCollideY", &Entity::moveCollideY)
        .method("set_name", &Entity::set_name)
        .method("get_name", &Entity::get_name)
        .method("set_type", &Entity::set_type)
        .method("get_type", &Entity::get_type)
        .method("set_layer", &Entity::set_layer)
        .method("get_layer", &Entity::get_layer)
        .method("set_graphic", &Entity::set_graphic)
        .method("get_graphic", &Entity::get_graphic)
        .method("set_mask", &Entity::set_mask)
        .method("get_mask", &Entity::get_mask)
        .method("get_left", &Entity::get_left)
        .method("get_right", &Entity::get_right)
        .method("get_top", &Entity::get_top)
        .method("get_bottom", &Entity::get_bottom)
        .method("get_centerX", &Entity::get_centerX)
        .method("get_centerY", &Entity::get_centerY)
        .method("get_halfWidth", &Entity::get_halfWidth)
        .method("get_halfHeight", &Entity::get_halfHeight)
        .method("get_scene", &Entity::get_scene)
        .method("get_world", &Entity::get_world)
        .method("toString", &Entity::toString)
        .constructor<double, double, rt::Ref<Graphic>, rt::Ref<Mask>>({0.0, 0.0, rt::Dynamic(), rt::Dynamic()});
}

Entity::~Entity() {
    // Pool chains are owned link by link: unwind them here rather than by recursion.
    rt::Ref<Entity> next = std::move(_recycleNext);
    while (next && next->refCount() == 1) next = std::move(next->_recycleNext);
    if (HITBOX && HITBOX->parent == this) HITBOX->parent = nullptr;
    if (_mask && _mask->parent == this) _mask->parent = nullptr;
}

void Entity::construct(double px, double py, const rt::Ref<Graphic>& graphic, const rt::Ref<Mask>& mask) {
    x = px;
    y = py;
    collidable = visible = true;
    originX = originY = width = height = 0;
    _moveX = _moveY = 0;
    _type = _name = "";
    HITBOX = rt::make<Mask>();
    _point = Brim::point;
    _camera = Brim::point2;
    set_layer(Brim::BASELAYER);
    if (graphic) set_graphic(graphic);
    if (mask) set_mask(mask);
    HITBOX->assignTo(rt::Ref<Entity>(this));
    _class = className();
}

rt::Ref<Scene> Entity::get_scene() const { return rt::Ref<Scene>(_scene); }
rt::Ref<Scene> Entity::get__scene() const { return get_scene(); }

rt::Ref<Scene> Entity::get_world() const {
    Brim::log("Entity.world is deprecated, please use scene instead");
    return rt::Ref<Scene>(_scene);
}

std::string Entity::set_name(const std::string& value) {
    if (value == _name) return _name;
    if (!_scene) return _name = value;
    if (!_name.empty()) _scene->unregisterName(rt::Ref<Entity>(this));
    _name = value;
    if (!_name.empty()) _scene->registerName(rt::Ref<Entity>(this));
    return _name;
}

std::string Entity::set_type(const std::string& value) {
    if (value == _type) return _type;
    if (!_scene) return _type = value;
    if (!_type.empty()) _scene->removeType(rt::Ref<Entity>(this));
    _type = value;
    if (!_type.empty()) _scene->addType(rt::Ref<Entity>(this));
    return _type;
}

int Entity::set_layer(int value) {
    if (value == _layer) return _layer;
    if (_graphic) _graphic->set_layer(value);
    if (!_scene) return _layer = value;
    _scene->removeRender(rt::Ref<Entity>(this));
    _layer = value;
    _scene->addRender(rt::Ref<Entity>(this));
    return _layer;
}

rt::Ref<Graphic> Entity::set_graphic(const rt::Ref<Graphic>& value) {
    if (_graphic == value) return value;
    if (value) value->set_layer(_layer);
    _graphic = value;
    return _graphic;
}

rt::Ref<Mask> Entity::set_mask(const rt::Ref<Mask>& value) {
    if (_mask == value) return value;
    if (_mask) _mask->assignTo(nullptr);
    _mask = value;
    if (_mask) _mask->assignTo(rt::Ref<Entity>(this));
    return _mask;
}

void Entity::setHitbox(int w, int h, int ox, int oy) {
    width = w;
    height = h;
    originX = ox;
    originY = oy;
}

void Entity::setHitboxTo(const rt::Dynamic&) { Brim::log("setHitboxTo not supported on this platform"); }

void Entity::setOrigin(int ox, int oy) {
    originX = ox;
    originY = oy;
}

void Entity::centerOrigin() {
    originX = int(width * 0.5);
    originY = int(height * 0.5);
}

void Entity::centerGraphicInRect() {
    if (!_graphic) return;
    _graphic->x = width * 0.5;
    _graphic->y = height * 0.5;
}

void Entity::render() {
    Graphic* g = _graphic.get();
    if (!g || !g->visible) return;
    if (g->relative) {
        _point->x = x;
        _point->y = y;
    } else {
        _point->x = _point->y = 0;
    }
    const nme::geom::Point& cam = _scene ? *_scene->camera : *Brim::camera;
    _camera->x = cam.x;
    _camera->y = cam.y;
    g->render(renderTarget ? renderTarget : Brim::buffer, _point, _camera);
}

}  // namespace com::brimlet
