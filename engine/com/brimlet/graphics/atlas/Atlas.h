#pragma once
// The public face of one tile sheet, and the tuning statics of the tile renderer.

#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"

namespace com::brimlet::graphics::atlas {

class Atlas : public rt::Object {
    BRIM_CLASS(Atlas, rt::Object)
public:
    Atlas() = default;
    // `source`: a BitmapData or an asset id.
    void construct(const rt::Dynamic& source);

private:
    // Engine-wide state in one struct; the static names below refer into it.
    struct State {
        int drawCallThreshold = 25000;
        bool smooth = false;
    };
    BRIM_STATE;

public:
    // Values (not quads) a layer batch may hold before it is drawn at once.
    static inline int& drawCallThreshold = state.drawCallThreshold;
    static inline bool& smooth = state.smooth;

    // As AtlasData's, on `_data`.
    virtual void prepareTile(int tile, const TileDraw& draw);
    // The same with the values one by one: "prepareTile" by name.
    void prepareTileValues(int tile, double x, double y, int layer, double scaleX, double scaleY, double angle,
                           double red, double green, double blue, double alpha);
    virtual void destroy();
    virtual int get_height() const;
    virtual int get_width() const;

    // A region covering the whole image; every call adds one more tile to the sheet.
    static rt::Ref<AtlasRegion> loadImageAsRegion(const rt::Dynamic& source);
    // Layers cannot be hidden by the tile renderer; answers false and changes nothing.
    static bool toggleLayerVisibility(int layer);

protected:
    rt::Ref<AtlasData> _data;
};

}  // namespace com::brimlet::graphics::atlas
