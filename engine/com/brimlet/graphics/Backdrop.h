#pragma once
// A texture repeated across the screen that wraps around as the camera moves.

#include "com/brimlet/graphics/Canvas.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"
#include "nme/display/BitmapData.h"

namespace com::brimlet::graphics {

class Backdrop : public Canvas {
    BRIM_CLASS(Backdrop, Canvas)
public:
    Backdrop() = default;
    // `source`: an AtlasRegion, a BitmapData or an asset id.
    void construct(const rt::Dynamic& source, bool repeatX = true, bool repeatY = true);

    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;

    virtual void setBitmapSource(const rt::Ref<nme::display::BitmapData>& bitmap);
    virtual void setAtlasRegion(const rt::Ref<atlas::AtlasRegion>& region);

private:
    double _y = 0;
    double _x = 0;
    bool _repeatY = true;
    bool _repeatX = true;
    int _textHeight = 0;
    int _textWidth = 0;
    rt::Ref<atlas::AtlasRegion> _region;
    rt::Ref<nme::display::BitmapData> _source;
};

}  // namespace com::brimlet::graphics
