#include "com/brimlet/graphics/Graphiclist.h"

#include <algorithm>

#include "rt/Error.h"

namespace com::brimlet::graphics {

using nme::display::BitmapData;
using nme::geom::Point;

BRIM_REFLECT(Graphiclist, "com.brimlet.graphics.Graphiclist") {
    r.field("_camera", &Graphiclist::_camera)
        .field("_count", &Graphiclist::_count)
        .field("_temp", &Graphiclist::_temp)
        .field("_graphics", &Graphiclist::_graphics)
        .property("count", &Graphiclist::get_count)
        .property("children", &Graphiclist::get_children)
        .method("set_layer", &Graphiclist::set_layer)
        .method("render", &Graphiclist::render)
        .method("destroy", &Graphiclist::destroy)
        .method("update", &Graphiclist::update)
        .method("updateCheck", &Graphiclist::updateCheck)
        .method("removeAll", &Graphiclist::removeAll)
        .method("removeAt", &Graphiclist::removeAt, {0})
        .method("remove", &Graphiclist::remove)
        .method("add", &Graphiclist::add)
        .constructor<rt::Ref<rt::Array>>({rt::Dynamic()});
}

void Graphiclist::construct(const rt::Ref<rt::Array>& graphics) {
    _graphics.clear();
    _temp.clear();
    _camera = rt::make<Point>();
    _count = 0;
    Graphic::construct();
    if (!graphics) return;
    for (const rt::Dynamic& item : graphics->values()) {
        auto g = item.as<Graphic>();
        if (!g) throw rt::Error("Invalid Cast");
        add(g);
    }
}

rt::Ref<Graphic> Graphiclist::add(const rt::Ref<Graphic>& graphic) {
    // A graphic is a list's child or nothing: a missing one would fail every later walk.
    if (!graphic) throw rt::Error("Invalid Cast");
    _graphics.push_back(graphic);
    ++_count;
    if (!active) active = graphic->active;
    return graphic;
}

rt::Ref<Graphic> Graphiclist::remove(const rt::Ref<Graphic>& graphic) {
    if (std::find(_graphics.begin(), _graphics.end(), graphic) == _graphics.end()) return graphic;
    _temp.clear();
    for (auto& g : _graphics) {
        if (g == graphic) --_count;
        else _temp.push_back(g);
    }
    std::swap(_graphics, _temp);
    updateCheck();
    return graphic;
}

void Graphiclist::removeAt(int index) {
    if (_graphics.empty()) return;
    int i = index % int(_graphics.size());
    if (i >= 0 && i < _count) remove(_graphics[std::size_t(i)]);
    updateCheck();
}

void Graphiclist::removeAll() {
    _graphics.clear();
    _temp.clear();
    _count = 0;
    active = false;
}

void Graphiclist::updateCheck() {
    active = std::any_of(_graphics.begin(), _graphics.end(), [](const rt::Ref<Graphic>& g) { return g->active; });
}

// The walks go by index and hold each child: a child's own code may change the list under them.

int Graphiclist::set_layer(int value) {
    if (value == layer) return value;
    layer = value;
    for (std::size_t i = 0; i < _graphics.size(); ++i) rt::Ref<Graphic>(_graphics[i])->set_layer(value);
    return value;
}

void Graphiclist::update() {
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        rt::Ref<Graphic> g = _graphics[i];
        if (g->active) g->update();
    }
}

void Graphiclist::destroy() {
    for (std::size_t i = 0; i < _graphics.size(); ++i) rt::Ref<Graphic>(_graphics[i])->destroy();
}

void Graphiclist::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    // The caller's point and camera take the list's offset and scroll in place.
    Point none;
    Point& p = point ? *point : none;
    Point& c = camera ? *camera : none;
    p.x += x;
    p.y += y;
    c.x *= scrollX;
    c.y *= scrollY;
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        rt::Ref<Graphic> g = _graphics[i];
        if (!g->visible) continue;
        _point->x = g->relative ? p.x : 0;
        _point->y = g->relative ? p.y : 0;
        _camera->x = c.x;
        _camera->y = c.y;
        g->render(target, _point, _camera);
    }
}

}  // namespace com::brimlet::graphics
