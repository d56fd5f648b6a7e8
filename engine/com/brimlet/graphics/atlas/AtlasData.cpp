/*
 * Keeps each tile sheet's quad batches and draws them through per-layer sprites. createRegion adds
 * tiles, and prepareTile queues quads into the Layer of their render layer. A batch is drawn when
 * it passes Atlas::drawCallThreshold, or when render walks every registered sheet and draws its
 * dirty layers. Sheets register in _atlases on construction, and in _dataPool when made from an
 * asset id; destroy counts holders down and unregisters at zero. All sheets share the layer
 * sprites, which are made on first draw.
 */
#include "com/brimlet/graphics/atlas/AtlasData.h"

#include <algorithm>
#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"
#include "nme/display/Stage.h"

namespace com::brimlet::graphics::atlas {

using nme::display::BitmapData;
using nme::display::Sprite;

BRIM_STATE_START(AtlasData, 100) { return {}; }

BRIM_REFLECT(AtlasData, "com.brimlet.graphics.atlas.AtlasData") {
    r.field("_layers", &AtlasData::_layers, rt::readOnly)  // _layer points into it
        // The sheet, its tile count, the quad layout, the selected batch, the holders' count and the
        // pool key are kept in step with one another and with the registries: read-only by name.
        .field("_tilesheet", &AtlasData::_tilesheet, rt::readOnly)
        .field("_tileIndex", &AtlasData::_tileIndex, rt::readOnly)
        .field("_renderFlags", &AtlasData::_renderFlags, rt::readOnly)
        .field("_layer", &AtlasData::_layer, rt::readOnly)
        .field("_layerIndex", &AtlasData::_layerIndex, rt::readOnly)
        .field("_refCount", &AtlasData::_refCount, rt::readOnly)
        .field("_name", &AtlasData::_name, rt::readOnly)
        .field("height", &AtlasData::height)
        .field("width", &AtlasData::width)
        .method("prepareTile", &AtlasData::prepareTileValues)
        .method("setLayer", &AtlasData::setLayer)
        .method("renderLayer", &AtlasData::renderLayer)
        .method("createRegion", &AtlasData::createRegion, {rt::Dynamic()})
        .method("destroy", &AtlasData::destroy)
        .method("renderData", &AtlasData::renderData)
        .staticField("_sprites", &AtlasData::_sprites, rt::readOnly)  // each one a child of the stage
        .staticField("_dataPool", &AtlasData::_dataPool, rt::readOnly)
        .staticField("_atlases", &AtlasData::_atlases, rt::readOnly)  // each one enters and leaves itself
        .staticMethod("create", &AtlasData::create)
        .staticMethod("getSpriteByLayer", &AtlasData::getSpriteByLayer)
        .staticMethod("clear", &AtlasData::clear)
        .staticMethod("render", &AtlasData::render)
        .staticMethod("destroyAll", &AtlasData::destroyAll)
        .constructor<rt::Ref<BitmapData>>();
}

void AtlasData::construct(const rt::Ref<BitmapData>& bitmap) {
    _layers.clear();
    _tilesheet = rt::make<nme::display::Tilesheet>(bitmap);
    // Two-by-two transform, RGB and alpha: the flags that tell drawTiles each quad is the 11
    // values prepareTile writes.
    _renderFlags = nme::display::Tilesheet::TILE_TRANS_2x2 | nme::display::Tilesheet::TILE_RGB |
                   nme::display::Tilesheet::TILE_ALPHA;
    width = bitmap ? bitmap->get_width() : 0;
    height = bitmap ? bitmap->get_height() : 0;
    _tileIndex = 0;
    _refCount = 1;
    _layer = nullptr;
    _layerIndex = -1;
    _name = rt::Dynamic();
    // Registering here is what makes render draw this sheet every frame until its last destroy.
    _atlases.push_back(rt::Ref<AtlasData>(this));
}

// Example: create("hero") twice gives one AtlasData with _refCount 2, which needs two destroy
// calls; a BitmapData source is never pooled and keeps a null _name.
rt::Ref<AtlasData> AtlasData::create(const rt::Dynamic& source) {
    if (auto bitmap = source.as<BitmapData>()) return rt::make<AtlasData>(bitmap);
    std::string key = source.toString();
    auto it = _dataPool.find(key);
    if (it != _dataPool.end()) {
        it->second->_refCount += 1;
        return it->second;
    }
    // An id that names no image still gets its (empty) sheet, so callers need no special case.
    auto data = rt::make<AtlasData>(Brim::getBitmap(source));
    data->_name = key;
    _dataPool[key] = data;
    return data;
}

rt::Ref<AtlasRegion> AtlasData::createRegion(const rt::Ref<nme::geom::Rectangle>& rect,
                                              const rt::Ref<nme::geom::Point>& center) {
    // Tile numbers follow the order of addTileRect calls: the first region gets 0, the next 1. A
    // null rect adds a tile for a default Rectangle.
    auto r = rect ? rect : rt::make<nme::geom::Rectangle>();
    _tilesheet->addTileRect(r, center);
    auto region = rt::make<AtlasRegion>(rt::Ref<AtlasData>(this), _tileIndex, r);
    _tileIndex += 1;
    return region;
}

// Caches the batch and its number, so a run of tiles on one layer skips the map lookup; a layer's
// batch is made on its first use.
void AtlasData::selectLayer(int layer) {
    auto it = _layers.find(layer);
    if (it != _layers.end()) {
        _layer = it->second;
    } else {
        _layer = rt::make<Layer>();
        _layers[layer] = _layer;
    }
    _layerIndex = layer;
}

void AtlasData::setLayer(int layer) { selectLayer(layer); }

void AtlasData::prepareTileValues(int tile, double x, double y, int layer, double scaleX, double scaleY, double angle,
                                  double red, double green, double blue, double alpha) {
    prepareTile(tile, TileDraw{x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha});
}

void AtlasData::prepareTile(int tile, const TileDraw& d) {
    if (!_layer || d.layer != _layerIndex) selectLayer(d.layer);
    Layer& l = *_layer;
    l.dirty = true;
    l.write(d.x);
    l.write(d.y);
    l.write(tile);
    // The values a, b, c, d form the 2×2 matrix; with no angle only the scales remain.
    if (d.angle == 0) {
        l.write(d.scaleX);
        l.write(0);
        l.write(0);
        l.write(d.scaleY);
    } else {
        // Degrees to radians. Example: angle 90 with scales 1 gives a = 0, b = 1, c = −1, d = 0
        // (cos within rounding of 0).
        double theta = d.angle * (3.141592653589793 / 180);
        double cos = std::cos(theta), sin = std::sin(theta);
        l.write(cos * d.scaleX);
        l.write(sin * d.scaleX);
        l.write(-sin * d.scaleY);
        l.write(cos * d.scaleY);
    }
    l.write(d.red);
    l.write(d.green);
    l.write(d.blue);
    l.write(d.alpha);
    // Counts values, not quads: with the default 25000 the 2273rd quad (index 25003) draws the
    // batch at once, which restarts it at 0.
    if (l.index > Atlas::drawCallThreshold) renderLayer(_layer, d.layer);
}

void AtlasData::renderLayer(const rt::Ref<Layer>& layer, int layerNumber) {
    if (!layer) return;
    // Must run before drawTiles: it cuts data to this batch's values, dropping any left from a
    // longer earlier batch, and clears dirty.
    layer->prepare();
    auto sprite = getSpriteByLayer(layerNumber);
    // Nothing here clears the sprite's graphics; clear() does that for every layer sprite.
    sprite->get_graphics()->drawTiles(_tilesheet, layer->data, Atlas::smooth, _renderFlags);
}

void AtlasData::renderData() {
    for (auto& [number, layer] : _layers) {
        // A batch drawn by the threshold and not written since is no longer dirty, so it is not
        // drawn twice.
        if (layer->dirty) renderLayer(layer, number);
    }
}

void AtlasData::destroy() {
    _refCount -= 1;
    // Only the release that brings the count to exactly zero unregisters the sheet.
    if (_refCount != 0) return;
    rt::Ref<AtlasData> self(this);
    auto it = std::find(_atlases.begin(), _atlases.end(), self);
    if (it != _atlases.end()) _atlases.erase(it);
    if (!_name.isNull()) {
        auto p = _dataPool.find(_name.toString());
        // Checked against this object, so another sheet under the same id is left in place.
        if (p != _dataPool.end() && p->second.get() == this) _dataPool.erase(p);
    }
}

rt::Ref<Sprite> AtlasData::getSpriteByLayer(int layer) {
    auto it = _sprites.find(layer);
    if (it != _sprites.end()) return it->second;
    auto sprite = rt::make<Sprite>();
    // Layer sprites fill the first stage children, highest layer number furthest back.
    int k = 0;
    for (auto& [number, s] : _sprites) {
        // Example: with sprites for layers 0 and 5, layer 3 gets k = 1, which puts it in front of
        // layer 5's sprite and behind layer 0's.
        if (number >= layer) ++k;
    }
    _sprites[layer] = sprite;
    // Without a stage the sprite is still kept, and later calls return it without adding it.
    if (Brim::stage) Brim::stage->addChildAt(sprite, k);
    return sprite;
}

void AtlasData::clear() {
    // Only the drawings go; queued batches and the sprites stay.
    for (auto& [number, sprite] : _sprites) sprite->get_graphics()->clear();
}

void AtlasData::render() {
    // By index: a flush may not add atlases, but the length is read afresh each time.
    for (std::size_t i = 0; i < _atlases.size(); ++i) {
        rt::Ref<AtlasData> data = _atlases[i];
        data->renderData();
    }
}

void AtlasData::destroyAll() {
    // Each AtlasData listed now gets one release, whatever the releases do to the list.
    std::vector<rt::Ref<AtlasData>> all = _atlases;
    // A pooled sheet held three times drops to 2 and stays listed.
    for (auto& data : all) data->destroy();
}

}  // namespace com::brimlet::graphics::atlas
