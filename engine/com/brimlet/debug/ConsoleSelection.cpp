// The console's entity lists and marks, selection, dragging and camera panning (the paused debug view).

#include "com/brimlet/debug/Console.h"

#include <algorithm>
#include <cstdint>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/debug/LayerList.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/Key.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "rt/Numbers.h"

namespace com::brimlet::debug {

using nme::geom::Rectangle;
using utils::Input;
using utils::Key;

namespace {

bool held(int key) { return Input::check(key); }

// The frozen game drawn again after a change; nothing without an engine.
void renderGame() {
    if (Brim::engine) Brim::engine->render();
}

double fullScaleX() { return Brim::screen ? Brim::screen->fullScaleX : 1; }
double fullScaleY() { return Brim::screen ? Brim::screen->fullScaleY : 1; }

}  // namespace

void Console::updateEntityLists(bool fetch) {
    if (!_enabled) return;
    rt::Array& entities = *ENTITY_LIST;
    rt::Array& layers = *LAYER_LIST;
    if (fetch) {
        entities.clear();
        layers.clear();
        Brim::_scene->getAll(ENTITY_LIST);
    }
    SCREEN_LIST.clear();
    readLayers();
    // The entities walked last time, most likely those walked now, are read ahead of the walk.
    _walking.clear();
    // By index: the lists are reachable by name, and an entity's own code may change them.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        fetchAhead(_walked, i);
        // The element holds the entity while its own code runs.
        const rt::Dynamic element = entities.get(i);
        Entity* e = dynamic_cast<Entity*>(element.objectPointer());
        _walking.push_back(e);
        if (!e) continue;
        // An entity that left its scene has no camera to be on screen for.
        if (const rt::Ref<Scene> scene = e->get_scene()) {
            const auto& c = *scene->camera;
            if (e->collideRect(e->x, e->y, c.x, c.y, Brim::width, Brim::height)) SCREEN_LIST.push(rt::Ref<Entity>(e));
        }
        // Each layer once, in ascending order. Most entities share a layer already listed: the
        // copy answers for those while the list is in order and has not changed under it (the
        // scan below is what a list changed by name gets).
        const int layer = e->get_layer();
        if (_layersSorted && _layers.size() == layers.size() && std::binary_search(_layers.begin(), _layers.end(), layer))
            continue;
        std::size_t at = layers.size();
        while (at > 0 && layers.get(at - 1).asInt() > layer) --at;
        if (at == 0 || layers.get(at - 1).asInt() != layer) layers.insert(at, layer);
        readLayers();
    }
    _walked.swap(_walking);
    _layerList->set(LAYER_LIST);
}

void Console::readLayers() {
    const rt::Array& layers = *LAYER_LIST;
    _layers.clear();
    for (std::size_t i = 0; i < layers.size(); ++i) _layers.push_back(layers.get(i).asInt());
    _layersSorted = std::is_sorted(_layers.begin(), _layers.end());
}

namespace {

// The slot a pointer starts looking from in a table of 2^bits slots.
std::size_t slotOf(const void* p, int bits) {
    return std::size_t((std::uintptr_t(p) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - bits));
}

}  // namespace

void Console::collectSelected() {
    int bits = 4;
    while ((std::size_t(1) << bits) < 2 * std::size_t(SELECT_LIST.length())) ++bits;
    _selectedBits = bits;
    _selected.assign(std::size_t(1) << bits, nullptr);
    const std::size_t mask = _selected.size() - 1;
    for (const auto& e : SELECT_LIST) {
        if (!e) continue;
        std::size_t i = slotOf(e.get(), bits);
        while (_selected[i] && _selected[i] != e.get()) i = (i + 1) & mask;
        _selected[i] = e.get();
    }
}

void Console::fetchAhead(const std::vector<const Entity*>& entities, std::size_t i) {
    // The entities lie apart in memory and are read once a frame, long after the last read:
    // asking for the ones a few ahead keeps their loads from coming one after another.
    constexpr std::size_t AHEAD = 8;
    if (i + AHEAD >= entities.size() || !entities[i + AHEAD]) return;
    // As a number: the pointer may no longer point at anything.
    const auto p = reinterpret_cast<std::uintptr_t>(entities[i + AHEAD]);
    for (std::size_t at = 0; at < sizeof(Entity); at += 64) __builtin_prefetch(reinterpret_cast<const void*>(p + at));
}

bool Console::isSelected(const Entity* e) const {
    if (_selected.empty()) return false;
    const std::size_t mask = _selected.size() - 1;
    for (std::size_t i = slotOf(e, _selectedBits);; i = (i + 1) & mask) {
        if (_selected[i] == e) return true;
        if (!_selected[i]) return false;
    }
}

bool Console::Outline::operator==(const Outline& o) const {
    return entity == o.entity && x == o.x && y == o.y && originX == o.originX && originY == o.originY &&
           width == o.width && height == o.height && selected == o.selected;
}

bool Console::outlinesUnchanged(const nme::display::Graphics& g, double sx, double sy) const {
    const auto& cam = *Brim::camera;
    const double view[4] = {cam.x, cam.y, sx, sy};
    if (g.version() != _outlinesVersion || !std::equal(view, view + 4, _outlinesView) ||
        std::size_t(SCREEN_LIST.length()) != _outlines.size())
        return false;
    std::size_t k = 0;
    for (const auto& e : SCREEN_LIST) {
        // A mask draws what its own state says, which is not kept here.
        if (e->get_mask() || !(outlineOf(*e) == _outlines[k++])) return false;
    }
    return true;
}

Console::Outline Console::outlineOf(const Entity& e) const {
    return {&e, e.x, e.y, e.originX, e.originY, e.width, e.height, isSelected(&e)};
}

void Console::renderEntities() {
    if (!_enabled) return;
    _entScreen->set_visible(_debug);
    if (!_debug) return;
    const double sx = fullScaleX(), sy = fullScaleY();
    const auto& graphics = _entScreen->get_graphics();
    auto& g = *graphics;
    collectSelected();
    // Marks that would come out as they are are left as they are: the compositor then blends
    // what it kept of them instead of taking them again.
    if (outlinesUnchanged(g, sx, sy)) return;
    g.clear();
    _outlines.clear();
    _marking.clear();
    for (const auto& e : SCREEN_LIST) _marking.push_back(e.get());
    std::size_t index = 0;
    const auto& cam = *Brim::camera;
    // The line colour is set only when it changes: marks of one colour then share one path.
    int colour = -1;
    auto line = [&](int c) {
        if (c == colour) return;
        g.lineStyle(1, c);
        colour = c;
    };
    for (const auto& e : SCREEN_LIST) {
        fetchAhead(_marking, index++);
        const Outline o = outlineOf(*e);
        _outlines.push_back(o);
        if (e->width != 0 && e->height != 0) {
            line(o.selected ? 0xFFFFFF : 0xFF0000);
            g.drawRect((e->x - e->originX - cam.x) * sx, (e->y - e->originY - cam.y) * sy, e->width * sx,
                       e->height * sy);
            if (const auto& mask = e->get_mask()) {
                line(0x0000FF);
                mask->debugDraw(graphics, sx, sy);
                // The mask may set its own fill and line styles.
                colour = -1;
            }
        }
        line(o.selected ? 0xFFFFFF : 0x00FF00);
        g.drawRect((e->x - cam.x) * sx - 3, (e->y - cam.y) * sy - 3, 6, 6);
    }
    _outlinesView[0] = cam.x;
    _outlinesView[1] = cam.y;
    _outlinesView[2] = sx;
    _outlinesView[3] = sy;
    _outlinesVersion = g.version();
}

// ---- Selection ----------------------------------------------------------------------------------

void Console::startSelection() {
    if (!_enabled) return;
    _selecting = true;
    _entRect->setTo(Input::get_mouseFlashX(), Input::get_mouseFlashY(), 0, 0);
}

void Console::updateSelection() {
    if (!_enabled) return;
    _entRect->width = Input::get_mouseFlashX() - _entRect->x;
    _entRect->height = Input::get_mouseFlashY() - _entRect->y;
    auto& g = *_entSelect->get_graphics();
    if (Input::mouseReleased) {
        selectEntities(_entRect);
        renderEntities();
        _selecting = false;
        g.clear();
    } else {
        g.clear();
        g.lineStyle(1, 0xFFFFFF);
        g.drawRect(_entRect->x, _entRect->y, _entRect->width, _entRect->height);
    }
}

void Console::placeMark(const Entity& e) const {
    auto& mark = *Brim::rect;
    mark.x = (e.x - Brim::camera->x) * fullScaleX() - 3;
    mark.y = (e.y - Brim::camera->y) * fullScaleY() - 3;
}

void Console::selectEntities(const rt::Ref<Rectangle>& rect) {
    if (!_enabled) return;
    if (!rect) return;
    auto& r = *rect;
    if (r.width < 0) {
        r.x -= -r.width;
        r.width = -r.width;
    } else if (r.width == 0) {
        r.width = 1;
    }
    if (r.height < 0) {
        r.y -= -r.height;
        r.height = -r.height;
    } else if (r.height == 0) {
        r.height = 1;
    }
    Brim::rect->width = Brim::rect->height = 6;
    if (held(Key::CONTROL)) {
        for (const auto& e : SCREEN_LIST) {
            bool already = false;
            for (const auto& s : SELECT_LIST) already = already || s == e;
            if (already) continue;
            placeMark(*e);
            if (r.intersects(Brim::rect)) SELECT_LIST.push(e);
        }
    } else {
        SELECT_LIST.clear();
        for (const auto& e : SCREEN_LIST) {
            placeMark(*e);
            if (r.intersects(Brim::rect)) SELECT_LIST.push(e);
        }
    }
}

void Console::selectAll() {
    if (!_enabled) return;
    SELECT_LIST.clear();
    for (const auto& e : SCREEN_LIST) SELECT_LIST.push(e);
    renderEntities();
}

// ---- Dragging and panning -----------------------------------------------------------------------

void Console::startDragging() {
    if (!_enabled) return;
    _dragging = true;
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
}

void Console::updateDragging() {
    if (!_enabled) return;
    moveSelected(rt::toInt(Input::get_mouseX() - _entRect->x), rt::toInt(Input::get_mouseY() - _entRect->y));
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
    if (Input::mouseReleased) _dragging = false;
}

void Console::moveSelected(int xDelta, int yDelta) {
    if (!_enabled) return;
    for (const auto& e : SELECT_LIST) {
        e->x += xDelta;
        e->y += yDelta;
    }
    renderGame();
    renderEntities();
    updateEntityLists(true);
}

void Console::startPanning() {
    if (!_enabled) return;
    _panning = true;
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
}

void Console::updatePanning() {
    if (!_enabled) return;
    if (Input::mouseReleased) _panning = false;
    panCamera(rt::toInt(_entRect->x - Input::get_mouseX()), rt::toInt(_entRect->y - Input::get_mouseY()));
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
}

void Console::panCamera(int xDelta, int yDelta) {
    if (!_enabled) return;
    Brim::camera->x += xDelta;
    Brim::camera->y += yDelta;
    renderGame();
    updateEntityLists(true);
    renderEntities();
}

void Console::setCamera(int x, int y) {
    if (!_enabled) return;
    Brim::camera->x = x;
    Brim::camera->y = y;
    renderGame();
    updateEntityLists(true);
    renderEntities();
}

void Console::updateKeyPanning() {
    if (!_enabled) return;
    auto& p = *Brim::point;
    p.x = (held(Key::RIGHT) ? 1 : 0) - (held(Key::LEFT) ? 1 : 0);
    p.y = (held(Key::DOWN) ? 1 : 0) - (held(Key::UP) ? 1 : 0);
    if (p.x != 0 || p.y != 0) panCamera(rt::toInt(p.x), rt::toInt(p.y));
}

void Console::updateKeyMoving() {
    if (!_enabled) return;
    auto& p = *Brim::point;
    auto went = [](int key) { return Input::pressed(key) ? 1 : 0; };
    p.x = went(Key::RIGHT) - went(Key::LEFT);
    p.y = went(Key::DOWN) - went(Key::UP);
    if (p.x != 0 || p.y != 0) moveSelected(rt::toInt(p.x), rt::toInt(p.y));
}

}  // namespace com::brimlet::debug
