/*
 * Wraps one AtlasData: construction gets it through AtlasData::create, and drawing, size and
 * release all go to it. The static entry points make a whole-image region from a source and report
 * that layers cannot be hidden. Each construct and each loadImageAsRegion counts one holder on the
 * sheet.
 */
#include "com/brimlet/graphics/atlas/Atlas.h"

namespace com::brimlet::graphics::atlas {

BRIM_STATE_START(Atlas, 100) { return {}; }

BRIM_REFLECT(Atlas, "com.brimlet.graphics.atlas.Atlas") {
    // The sheet is shared and counted through create and destroy: read-only by name.
    r.field("_data", &Atlas::_data, rt::readOnly)
        .property("height", &Atlas::get_height)
        .property("width", &Atlas::get_width)
        .method("prepareTile", &Atlas::prepareTileValues)
        .method("destroy", &Atlas::destroy)
        .staticField("drawCallThreshold", &Atlas::drawCallThreshold)
        .staticField("smooth", &Atlas::smooth)
        .staticMethod("loadImageAsRegion", &Atlas::loadImageAsRegion)
        .staticMethod("toggleLayerVisibility", &Atlas::toggleLayerVisibility)
        .constructor<rt::Dynamic>();
}

// An asset id reuses a pooled sheet and raises its count; destroy gives that count back once.
void Atlas::construct(const rt::Dynamic& source) { _data = AtlasData::create(source); }

void Atlas::prepareTile(int tile, const TileDraw& draw) { _data->prepareTile(tile, draw); }

void Atlas::prepareTileValues(int tile, double x, double y, int layer, double scaleX, double scaleY, double angle,
                              double red, double green, double blue, double alpha) {
    prepareTile(tile, TileDraw{x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha});
}

void Atlas::destroy() { _data->destroy(); }

int Atlas::get_height() const { return _data->height; }
int Atlas::get_width() const { return _data->width; }

rt::Ref<AtlasRegion> Atlas::loadImageAsRegion(const rt::Dynamic& source) {
    auto data = AtlasData::create(source);
    // The rectangle is 0, 0, width, height of the loaded sheet, so an id that names no image gives
    // a 0 × 0 region.
    return data->createRegion(rt::make<nme::geom::Rectangle>(0, 0, data->width, data->height), nullptr);
}

bool Atlas::toggleLayerVisibility(int) { return false; }

}  // namespace com::brimlet::graphics::atlas
