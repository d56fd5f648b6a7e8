#include "com/brimlet/graphics/Graphiclist.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "com/brimlet/utils/NestedLists.h"
#include "rt/Error.h"

namespace com::brimlet::graphics {

using nme::display::BitmapData;
using nme::geom::Point;

BRIM_REFLECT(Graphiclist, "com.brimlet.graphics.Graphiclist") {
    // The children go in and out through add and the removals only, which keep the count, the
    // links back to holding lists and the refusal of loops in step; the render's scratch camera
    // is its own.
    r.field("_camera", &Graphiclist::_camera, rt::readOnly)
        .field("_count", &Graphiclist::_count, rt::readOnly)
        .field("_temp", &Graphiclist::_temp, rt::readOnly)
        .field("_graphics", &Graphiclist::_graphics, rt::readOnly)
        .property("count", &Graphiclist::get_count)
        .computed("children", &Graphiclist::childrenByName)
        .method("get_children", &Graphiclist::childrenByName)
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

using utils::longestChain;

Graphiclist::~Graphiclist() {
    utils::releaseNested<Graphiclist, Graphic>(*this, [](Graphiclist& list, std::vector<rt::Ref<Graphic>>& pending) {
        for (auto& g : list._graphics) {
            list.letGo(*g);
            pending.push_back(std::move(g));
        }
        list._graphics.clear();
        list._temp.clear();
    });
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

void Graphiclist::refuseNesting(const Graphiclist& inner) const {
    // A list inside itself would render, update and destroy through itself without end, and keep
    // itself alive. Up through the holders, breadth first, so the error gives the shortest loop.
    std::vector<std::pair<const Graphiclist*, int>> queue{{this, 1}};
    std::unordered_set<const Graphiclist*> seen{this};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto [list, lists] = queue[i];
        if (list == &inner) {
            throw rt::Error(lists == 1 ? std::string("Graphiclist cycle: a Graphiclist cannot hold itself")
                                       : "Graphiclist cycle: a Graphiclist cannot hold itself (a loop of " +
                                             std::to_string(lists) + " lists)");
        }
        for (const Graphiclist* holder : list->_holders)
            if (seen.insert(holder).second) queue.emplace_back(holder, lists + 1);
    }
    const int above = longestChain(this, [](const Graphiclist& l, auto&& visit) {
        for (const Graphiclist* holder : l._holders) visit(holder);
    });
    const int below = longestChain(&inner, [](const Graphiclist& l, auto&& visit) {
        for (const auto& g : l._graphics)
            if (auto* child = dynamic_cast<const Graphiclist*>(g.get())) visit(child);
    });
    if (above + below > MAX_NESTING)
        throw rt::Error("Graphiclist nesting too deep: " + std::to_string(above + below) +
                        " lists inside one another (at most " + std::to_string(MAX_NESTING) + ")");
}

rt::Dynamic Graphiclist::childrenByName() const {
    return rt::getField(rt::Dynamic(rt::Ref<Graphiclist>(const_cast<Graphiclist*>(this))), "_graphics");
}

void Graphiclist::letGo(const Graphic& graphic) {
    auto* inner = dynamic_cast<const Graphiclist*>(&graphic);
    if (!inner) return;
    auto& holders = const_cast<Graphiclist*>(inner)->_holders;
    if (auto it = std::find(holders.begin(), holders.end(), this); it != holders.end()) holders.erase(it);
}

rt::Ref<Graphic> Graphiclist::add(const rt::Ref<Graphic>& graphic) {
    // A graphic is a list's child or nothing: a missing one would fail every later walk.
    if (!graphic) throw rt::Error("Invalid Cast");
    if (auto* inner = dynamic_cast<Graphiclist*>(graphic.get())) {
        refuseNesting(*inner);
        inner->_holders.push_back(this);
    }
    _graphics.push_back(graphic);
    ++_count;
    if (!active) active = graphic->active;
    return graphic;
}

rt::Ref<Graphic> Graphiclist::remove(const rt::Ref<Graphic>& which) {
    // A copy: `which` may be an entry of the list itself (removeAt), gone once the entries change.
    const rt::Ref<Graphic> graphic = which;
    if (std::find(_graphics.begin(), _graphics.end(), graphic) == _graphics.end()) return graphic;
    _temp.clear();
    for (auto& g : _graphics) {
        if (g == graphic) {
            letGo(*g);
            --_count;
        } else {
            _temp.push_back(g);
        }
    }
    std::swap(_graphics, _temp);
    // The spare array keeps nothing alive between calls.
    _temp.clear();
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
    for (const auto& g : _graphics) letGo(*g);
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
