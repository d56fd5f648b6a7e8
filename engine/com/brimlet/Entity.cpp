/*
 * Implements the entity: a position with an origin-offset hitbox, an optional graphic and mask,
 * and the name, type and layer by which its scene indexes it. Once the entity is in a scene, the
 * name, type and layer setters keep the scene's registries in step. Collision queries walk the
 * scene's per-type chain. During each query Probe moves this entity to the probed position, and
 * boxes are tested before masks. Movement keeps sub-pixel remainders and, when solid types are
 * given, moves whole pixels while checking collisions; moveCollideX and moveCollideY decide
 * whether to stop.
 */
#include "com/brimlet/Entity.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/graphics/Graphiclist.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "rt/Numbers.h"

#include <cmath>

namespace com::brimlet {

// Reflection names for the fields, properties and methods, with default arguments for the optional
// ones.
BRIM_REFLECT(Entity, "com.brimlet.Entity") {
    r.field("_camera", &Entity::_camera, rt::readOnly)
        .field("_point", &Entity::_point, rt::readOnly)
        .field("_graphic", &Entity::_graphic, rt::readOnly)
        .field("_moveY", &Entity::_moveY)
        .field("_moveX", &Entity::_moveX)
        .field("_y", &Entity::_y)
        .field("_x", &Entity::_x)
        .field("_mask", &Entity::_mask, rt::readOnly)
        .field("HITBOX", &Entity::HITBOX, rt::readOnly)
        .field("_recycleNext", &Entity::_recycleNext, rt::readOnly)
        .field("_typeNext", &Entity::_typeNext)
        .field("_typePrev", &Entity::_typePrev)
        .field("_renderNext", &Entity::_renderNext)
        .field("_renderPrev", &Entity::_renderPrev)
        .field("_updateNext", &Entity::_updateNext, rt::readOnly)
        .field("_updatePrev", &Entity::_updatePrev)
        .field("_name", &Entity::_name, rt::readOnly)
        .field("_layer", &Entity::_layer, rt::readOnly)
        .field("_type", &Entity::_type, rt::readOnly)
        .field("_scene", &Entity::_scene)
        .computed("_class", &Entity::classText)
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
        .property("onCamera", &Entity::get_onCamera)
        .method("update", &Entity::update)
        .method("added", &Entity::added)
        .method("removed", &Entity::removed)
        .method("render", &Entity::render)
        .method("addGraphic", &Entity::addGraphic)
        .method("centerGraphicInRect", &Entity::centerGraphicInRect)
        .method("centerOrigin", &Entity::centerOrigin)
        .method("setOrigin", &Entity::setOrigin, {0, 0})
        .method("setHitboxTo", &Entity::setHitboxTo)
        .method("setHitbox", &Entity::setHitbox, {0, 0, 0, 0})
        .method("moveCollideX", &Entity::moveCollideX)
        .method("moveCollideY", &Entity::moveCollideY)
        .method("collide", &Entity::collide)
        .method("collideTypes", &Entity::collideTypes)
        .method("collideInto", &Entity::collideInto)
        .method("collideTypesInto", &Entity::collideTypesInto)
        .method("collideWith", &Entity::collideWith)
        .method("collideRect", &Entity::collideRect)
        .method("collidePoint", &Entity::collidePoint)
        .method("distanceFrom", &Entity::distanceFrom, {false})
        .method("distanceToPoint", &Entity::distanceToPoint, {false})
        .method("distanceToRect", &Entity::distanceToRect)
        .method("moveBy", &Entity::moveBy, {rt::Dynamic(), false})
        .method("moveTo", &Entity::moveTo, {rt::Dynamic(), false})
        .method("moveTowards", &Entity::moveTowards, {rt::Dynamic(), false})
        .method("moveAtAngle", &Entity::moveAtAngle, {rt::Dynamic(), false})
        .method("clampHorizontal", &Entity::clampHorizontal, {0.0})
        .method("clampVertical", &Entity::clampVertical, {0.0})
        .method("toString", &Entity::toString)
        .constructor<double, double, rt::Ref<Graphic>, rt::Ref<Mask>>({0.0, 0.0, rt::Dynamic(), rt::Dynamic()});
}

Entity::~Entity() {
    // Pool chains are owned link by link: unwind them here rather than by recursion.
    rt::Ref<Entity> next = std::move(_recycleNext);
    while (next && next->refCount() == 1) next = std::move(next->_recycleNext);
    // The hitbox may outlive the entity if it is held elsewhere, so its parent is cleared.
    if (HITBOX && HITBOX->parent == this) HITBOX->parent = nullptr;
    // Through assignTo, so that a mask list lets go of its members' links too.
    if (_mask && _mask->parent == this) _mask->assignTo(nullptr);
}

void Entity::construct(double px, double py, const rt::Ref<Graphic>& graphic, const rt::Ref<Mask>& mask) {
    x = px;
    y = py;
    collidable = visible = true;
    originX = originY = width = height = 0;
    _moveX = _moveY = 0;
    _type = _name = "";
    HITBOX = rt::make<Mask>();
    // Both scratch points come from Brim and are shared by every entity; render overwrites them on
    // each call.
    _point = Brim::point;
    _camera = Brim::point2;
    // The layer is set before the graphic so that set_graphic passes it on.
    set_layer(Brim::BASELAYER);
    if (graphic) set_graphic(graphic);
    if (mask) set_mask(mask);
    // The hitbox is tied to this entity last, after any mask is set.
    HITBOX->assignTo(rt::Ref<Entity>(this));
}

rt::Ref<Scene> Entity::get_scene() const { return rt::Ref<Scene>(_scene); }

rt::Ref<Scene> Entity::get_world() const {
    Brim::log("Entity.world is deprecated, please use scene instead");
    return rt::Ref<Scene>(_scene);
}

const nme::geom::Point& Entity::viewCamera() const { return _scene ? *_scene->camera : *Brim::camera; }

bool Entity::get_onCamera() {
    // Tests a screen-sized rectangle at the camera against the hitbox at the current position.
    const nme::geom::Point& cam = viewCamera();
    return collideRect(x, y, cam.x, cam.y, Brim::width, Brim::height);
}

std::string Entity::set_name(const std::string& value) {
    if (value == _name) return _name;
    // Outside a scene only the field changes. Inside one, the old name is unregistered and the new
    // one registered; an empty name is never registered.
    if (!_scene) return _name = value;
    if (!_name.empty()) _scene->unregisterName(rt::Ref<Entity>(this));
    _name = value;
    if (!_name.empty()) _scene->registerName(rt::Ref<Entity>(this));
    return _name;
}

std::string Entity::set_type(const std::string& value) {
    if (value == _type) return _type;
    // The type follows the same scheme, which keeps the scene's per-type chains used by collide
    // current.
    if (!_scene) return _type = value;
    if (!_type.empty()) _scene->removeType(rt::Ref<Entity>(this));
    _type = value;
    if (!_type.empty()) _scene->addType(rt::Ref<Entity>(this));
    return _type;
}

int Entity::set_layer(int value) {
    if (value == _layer) return _layer;
    // The graphic takes the new layer even outside a scene. In a scene the entity leaves the
    // render list under the old layer and rejoins under the new one.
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

rt::Ref<Graphic> Entity::addGraphic(const rt::Ref<Graphic>& g) {
    if (!g) return g;
    g->set_layer(_layer);
    // With no graphic, g becomes the graphic. A Graphiclist gains g. Any other graphic is wrapped
    // with g in a new Graphiclist, old one first.
    if (!_graphic) {
        set_graphic(g);
    } else if (auto list = rt::dynamicCast<graphics::Graphiclist>(_graphic)) {
        list->add(g);
    } else {
        auto made = rt::make<graphics::Graphiclist>();
        made->add(_graphic);
        made->add(g);
        set_graphic(made);
    }
    return g;
}

rt::Ref<Mask> Entity::set_mask(const rt::Ref<Mask>& value) {
    if (_mask == value) return value;
    // The old mask is detached before the new one is attached.
    if (_mask) _mask->assignTo(nullptr);
    _mask = value;
    if (_mask) _mask->assignTo(rt::Ref<Entity>(this));
    return _mask;
}

// The hitbox spans x - originX to x - originX + width, so an origin of 8 with a width of 16
// centres it on x.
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
    // Half the size, truncated: a width of 15 gives an origin of 7.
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
    // A relative graphic is drawn at the entity's position, any other at 0, 0. The view camera is
    // copied into the shared scratch point, and drawing goes to renderTarget or else Brim.buffer.
    if (g->relative) {
        _point->x = x;
        _point->y = y;
    } else {
        _point->x = _point->y = 0;
    }
    const nme::geom::Point& cam = viewCamera();
    _camera->x = cam.x;
    _camera->y = cam.y;
    g->render(renderTarget ? renderTarget : Brim::buffer, _point, _camera);
}

// ---- Collision and movement ---------------------------------------------------------------------------

namespace {

// Calls visit(type) for the list's names as they are when the query starts, until it returns
// true: a collide a subclass overrides may change the list. A few are kept on the stack, so a
// query asks for no memory.
template <class Visit>
void eachTypeName(const rt::Array& types, Visit&& visit) {
    constexpr std::size_t NEAR = 8;
    const std::size_t n = types.size();
    // Above eight names the list is walked directly rather than copied.
    if (n > NEAR) {
        for (const rt::Dynamic& t : types.values())
            if (t.isString() && visit(t.asString())) return;
        return;
    }
    rt::Dynamic near[NEAR];
    for (std::size_t i = 0; i < n; ++i) near[i] = types.get(i);
    for (std::size_t i = 0; i < n; ++i)
        if (near[i].isString() && visit(near[i].asString())) return;
}

// The shared probe entity for point and rectangle tests; made here if the engine has not.
Entity& probeEntity() {
    // Brim.entity is shared, so every point or rectangle test rewrites its position and size.
    if (!Brim::entity) Brim::entity = rt::make<Entity>();
    return *Brim::entity;
}

}  // namespace

class Entity::Probe {
public:
    // Saves the entity's position, also copying it into _x and _y, then moves the entity to the
    // probed spot. The position is put back when the scope ends, even if a mask test throws.
    Probe(Entity& e, double x, double y) : _e(e), _x(e.x), _y(e.y) {
        e._x = e.x;
        e._y = e.y;
        e.x = x;
        e.y = y;
    }
    ~Probe() {
        _e.x = _x;
        _e.y = _y;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

private:
    Entity& _e;
    double _x, _y;
};

bool Entity::overlaps(Entity& a, Entity& b) {
    // The box test comes first and is strict on every edge: a box spanning 10 to 15 does not meet
    // one that starts at 15.
    if (!(a.x - a.originX + a.width > b.x - b.originX && a.y - a.originY + a.height > b.y - b.originY &&
          a.x - a.originX < b.x - b.originX + b.width && a.y - a.originY < b.y - b.originY + b.height))
        return false;
    // Masks decide after the boxes. With no masks the boxes suffice; a lone mask on b is tested
    // against a's hitbox; a's mask is tested against b's mask or hitbox.
    if (!a._mask) return !b._mask || rt::Ref<Mask>(b._mask)->collide(a.HITBOX);
    return rt::Ref<Mask>(a._mask)->collide(b._mask ? b._mask : b.HITBOX);
}

rt::Ref<Entity> Entity::collide(const std::string& type, double px, double py) {
    if (!_scene) return nullptr;
    Entity* e = _scene->firstOfType(type);
    if (!collidable || !e) return nullptr;
    // keep holds this entity alive while the probe and the mask code run.
    rt::Ref<Entity> keep(this);
    Probe probe(*this, px, py);
    // Walks the type's chain from its first member and returns the first overlap, skipping itself
    // and entities that are not collidable.
    for (; e; e = e->_typeNext) {
        if (!e->collidable || e == this) continue;
        if (overlaps(*this, *e)) return rt::Ref<Entity>(e);
    }
    return nullptr;
}

rt::Ref<Entity> Entity::collideTypes(const rt::Dynamic& typeList, double px, double py) {
    if (!_scene) return nullptr;
    if (typeList.isString()) return collide(typeList.asString(), px, py);
    rt::Ref<Entity> found;
    if (auto types = typeList.as<rt::Array>())
        eachTypeName(*types, [&](const std::string& type) { return bool(found = collide(type, px, py)); });
    return found;
}

void Entity::collideInto(const std::string& type, double px, double py, const rt::Ref<rt::Array>& into) {
    if (!_scene || !into) return;
    Entity* e = _scene->firstOfType(type);
    if (!collidable || !e) return;
    rt::Ref<Entity> keep(this);
    Probe probe(*this, px, py);
    for (; e; e = e->_typeNext) {
        if (!e->collidable || e == this) continue;
        // Appends every overlap to into without clearing it first.
        if (overlaps(*this, *e)) into->push(rt::Dynamic(rt::Ref<Entity>(e)));
    }
}

void Entity::collideTypesInto(const rt::Dynamic& typeList, double px, double py, const rt::Ref<rt::Array>& into) {
    if (!_scene) return;
    if (typeList.isString()) return collideInto(typeList.asString(), px, py, into);
    if (auto types = typeList.as<rt::Array>())
        eachTypeName(*types, [&](const std::string& type) {
            collideInto(type, px, py, into);
            // Returning false visits every type, so a type listed twice is searched twice.
            return false;
        });
}

rt::Ref<Entity> Entity::collideWith(const rt::Ref<Entity>& other, double px, double py) {
    if (!other) return nullptr;
    rt::Ref<Entity> keep(this);
    Probe probe(*this, px, py);
    // Needs no scene: only the two entities are compared, with this one at the probed position.
    if (collidable && other->collidable && overlaps(*this, *other)) return other;
    return nullptr;
}

bool Entity::collidePoint(double px, double py, double pointX, double pointY) {
    // The box is half-open: with px 0, origin 0 and width 10, a point at 9.5 hits and one at 10
    // misses.
    if (!(pointX >= px - originX && pointY >= py - originY && pointX < px - originX + width &&
          pointY < py - originY + height))
        return false;
    if (!_mask) return true;
    rt::Ref<Entity> keep(this);
    Probe probe(*this, px, py);
    // A masked entity tests its mask against the shared probe entity, shrunk to 1 by 1 at the
    // point.
    Entity& p = probeEntity();
    p.x = pointX;
    p.y = pointY;
    p.width = 1;
    p.height = 1;
    return rt::Ref<Mask>(_mask)->collide(p.HITBOX);
}

bool Entity::collideRect(double px, double py, double rectX, double rectY, double rectWidth, double rectHeight) {
    // Unlike collidePoint, the box is closed on every side, so a rectangle touching the hitbox's
    // edge counts.
    if (!(rectX <= px - originX + width && rectY <= py - originY + height && px - originX <= rectX + rectWidth &&
          py - originY <= rectY + rectHeight))
        return false;
    if (!_mask) return true;
    rt::Ref<Entity> keep(this);
    Probe probe(*this, px, py);
    Entity& p = probeEntity();
    p.x = rectX;
    p.y = rectY;
    // The rectangle's size is converted to whole numbers for the probe's hitbox.
    p.width = rt::toInt(rectWidth);
    p.height = rt::toInt(rectHeight);
    return rt::Ref<Mask>(_mask)->collide(p.HITBOX);
}

double Entity::distanceFrom(const rt::Ref<Entity>& other, bool byHitboxes) {
    if (!other) return 0;
    const Entity& e = *other;
    // Without byHitboxes this is the distance between the two x, y points, ignoring origins; with
    // it, the gap between the two hitboxes.
    if (!byHitboxes) return std::sqrt((x - e.x) * (x - e.x) + (y - e.y) * (y - e.y));
    return Brim::distanceRects(x - originX, y - originY, width, height, e.x - e.originX, e.y - e.originY, e.width,
                               e.height);
}

double Entity::distanceToPoint(double pointX, double pointY, bool byHitbox) {
    if (!byHitbox) return std::sqrt((x - pointX) * (x - pointX) + (y - pointY) * (y - pointY));
    return Brim::distanceRectPoint(pointX, pointY, x - originX, y - originY, width, height);
}

double Entity::distanceToRect(double rectX, double rectY, double rectWidth, double rectHeight) {
    return Brim::distanceRects(rectX, rectY, rectWidth, rectHeight, x - originX, y - originY, width, height);
}

void Entity::moveBy(double dx, double dy, const rt::Dynamic& solid, bool stepwise) {
    // Fractions build up across calls and only whole pixels move. Three moves of 0.3 give 0, then
    // 1 (leaving -0.4), then 0 (leaving -0.1).
    _moveX += dx;
    _moveY += dy;
    int mx = rt::toInt(std::floor(_moveX + 0.5));
    int my = rt::toInt(std::floor(_moveY + 0.5));
    _moveX -= mx;
    _moveY -= my;
    // With no solid types the move is free.
    if (solid.isNull()) {
        x += mx;
        y += my;
        return;
    }
    rt::Ref<Entity> keep(this);
    // The x axis moves fully before the y axis, so the y checks use the new x.
    if (mx != 0) {
        if (!collidable) {
            x += mx;
        } else if (!stepwise && !collideTypes(solid, x + mx, y)) {
            x += mx;
        } else {
            int s = mx > 0 ? 1 : -1;
            for (long long left = std::llabs(mx); left > 0; --left) {
                rt::Ref<Entity> e = collideTypes(solid, x + s, y);
                // moveCollideX decides: true stops the entity before the solid, false lets it pass
                // into it.
                if (e && moveCollideX(e)) break;
                x += s;
            }
        }
    }
    if (my != 0) {
        if (!collidable) {
            y += my;
        } else if (!stepwise && !collideTypes(solid, x, y + my)) {
            y += my;
        } else {
            int s = my > 0 ? 1 : -1;
            for (long long left = std::llabs(my); left > 0; --left) {
                rt::Ref<Entity> e = collideTypes(solid, x, y + s);
                if (e && moveCollideY(e)) break;
                y += s;
            }
        }
    }
}

void Entity::moveTo(double targetX, double targetY, const rt::Dynamic& solid, bool stepwise) {
    moveBy(targetX - x, targetY - y, solid, stepwise);
}

void Entity::moveTowards(double targetX, double targetY, double maxDistance, const rt::Dynamic& solid,
                         bool stepwise) {
    nme::geom::Point spare;
    // Uses the shared scratch point, or a local one when there is none, and shortens the offset to
    // maxDistance: a target 30, 40 away with a limit of 5 moves the entity by 3, 4.
    nme::geom::Point& p = _point ? *_point : spare;
    p.x = targetX - x;
    p.y = targetY - y;
    if (maxDistance * maxDistance < p.x * p.x + p.y * p.y) p.normalize(maxDistance);
    moveBy(p.x, p.y, solid, stepwise);
}

void Entity::moveAtAngle(double degrees, double distance, const rt::Dynamic& solid, bool stepwise) {
    // The angle is in degrees, measured from the +x axis towards +y.
    double a = degrees * M_PI / 180;
    moveBy(std::cos(a) * distance, std::sin(a) * distance, solid, stepwise);
}

void Entity::clampHorizontal(double minX, double maxX, double margin) {
    // Keeps the hitbox inside minX + margin to maxX - margin. If the hitbox is wider than that
    // span, the right-edge rule runs last and wins.
    if (x - originX < minX + margin) x = minX + originX + margin;
    if (x - originX + width > maxX - margin) x = maxX - width + originX - margin;
}

void Entity::clampVertical(double minY, double maxY, double margin) {
    if (y - originY < minY + margin) y = minY + originY + margin;
    if (y - originY + height > maxY - margin) y = maxY - height + originY - margin;
}

}  // namespace com::brimlet
