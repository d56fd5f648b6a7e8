#pragma once
// One tile of a tile sheet: a rectangle of the image with its tile number.

#include <string>

#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "rt/Reflect.h"

namespace com::brimlet::graphics::atlas {

class AtlasRegion : public rt::Object {
    BRIM_CLASS(AtlasRegion, rt::Object)
public:
    AtlasRegion() = default;
    // Keeps its own copy of `area`. A null sheet makes a region that only carries a size.
    AtlasRegion(const rt::Ref<AtlasData>& sheet, int tile, const rt::Ref<nme::geom::Rectangle>& area);

    rt::Ref<AtlasData> parent;
    rt::Ref<nme::geom::Point> center;
    rt::Ref<nme::geom::Rectangle> rect;
    int tileIndex = 0;
    // Stored turned in the image: drawn turned by −90 degrees.
    bool rotated = false;

    virtual double get_height() const;
    virtual double get_width() const;
    // Appends one quad; a region without a parent draws nothing.
    virtual void draw(double x, double y, int layer, double scaleX = 1, double scaleY = 1, double angle = 0,
                      double red = 1, double green = 1, double blue = 1, double alpha = 1);
    // A new tile for part of this region; `area` is in the region's coordinates and is changed in
    // place to image coordinates. `pivot` becomes the new region's center.
    virtual rt::Ref<AtlasRegion> clip(const rt::Ref<nme::geom::Rectangle>& area,
                                      const rt::Ref<nme::geom::Point>& pivot = nullptr);
    std::string toString() const override;
};

}  // namespace com::brimlet::graphics::atlas
