#pragma once
// One tile sheet with its tile rectangles and, per render layer, the batch of quads waiting to be
// drawn; also the process-wide registries of tile sheets and of the render-layer sprites.
//
// A quad is 11 values: x, y, tile, a, b, c, d, red, green, blue, alpha (flags 0x1C).

#include <map>
#include <string>
#include <vector>

#include "com/brimlet/graphics/atlas/Layer.h"
#include "com/brimlet/graphics/atlas/TileDraw.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Tilesheet.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "rt/DynamicObject.h"

namespace com::brimlet::graphics::atlas {

class AtlasRegion;

class AtlasData : public rt::Object {
    BRIM_CLASS(AtlasData, rt::Object)
public:
    AtlasData() = default;
    // A null bitmap gives a sheet with no texture: 0 × 0, its tiles draw nothing.
    void construct(const rt::Ref<nme::display::BitmapData>& bitmap);

    static constexpr int QUAD_SIZE = 11;

    int height = 0;
    int width = 0;

    // Appends one quad of `tile` to the batch of its layer; may draw that batch at once.
    virtual void prepareTile(int tile, const TileDraw& draw);
    // The same with the values one by one: "prepareTile" by name.
    void prepareTileValues(int tile, double x, double y, int layer, double scaleX, double scaleY, double angle,
                           double red, double green, double blue, double alpha);
    virtual void setLayer(int layer);
    virtual void renderLayer(const rt::Ref<Layer>& layer, int layerNumber);
    virtual rt::Ref<AtlasRegion> createRegion(const rt::Ref<nme::geom::Rectangle>& rect,
                                              const rt::Ref<nme::geom::Point>& center = nullptr);
    // Gives up one holder's use; the last release takes it out of the registries, so the frame
    // flush no longer draws it and `create` with its id loads the image again.
    virtual void destroy();
    virtual void renderData();

    // A BitmapData gives a new, uncached AtlasData; anything else is an asset id, shared.
    static rt::Ref<AtlasData> create(const rt::Dynamic& source);
    static rt::Ref<nme::display::Sprite> getSpriteByLayer(int layer);
    static void clear();
    static void render();
    static void destroyAll();

private:
    void selectLayer(int layer);

    // Engine-wide state in one struct: the registries of layer sprites and tile sheets. The
    // static names below refer into it.
    struct State {
        std::map<int, rt::Ref<nme::display::Sprite>> _sprites;
        std::map<std::string, rt::Ref<AtlasData>> _dataPool;
        std::vector<rt::Ref<AtlasData>> _atlases;
    };
    BRIM_STATE;
    static inline std::map<int, rt::Ref<nme::display::Sprite>>& _sprites = state._sprites;
    static inline std::map<std::string, rt::Ref<AtlasData>>& _dataPool = state._dataPool;
    static inline std::vector<rt::Ref<AtlasData>>& _atlases = state._atlases;

    std::map<int, rt::Ref<Layer>> _layers;
    rt::Ref<nme::display::Tilesheet> _tilesheet;
    int _tileIndex = 0;
    int _renderFlags = 0x1C;
    rt::Ref<Layer> _layer;
    int _layerIndex = -1;
    int _refCount = 1;
    rt::Dynamic _name;  // the asset id, null when made from a bitmap
};

}  // namespace com::brimlet::graphics::atlas
