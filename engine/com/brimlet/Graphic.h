#pragma once
// Base of everything drawable: position, scroll factors, layer and the flags every drawable shares.

#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"

namespace com::brimlet {

class Graphic : public rt::Object {
    BRIM_CLASS(Graphic, rt::Object)
public:
    Graphic() = default;
    // Subclasses set up what their overrides need, then call this, then set their own defaults.
    void construct();

    int layer = 10;
    bool relative = true;
    double scrollY = 1;
    double scrollX = 1;
    double y = 0;
    double x = 0;
    bool visible = true;
    bool active = false;

    int get_layer() const { return layer; }
    virtual int set_layer(int value);
    virtual void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                        const rt::Ref<nme::geom::Point>& camera);
    virtual void destroy() {}
    virtual void update() {}

protected:
    // Whether the graphic draws into the BUFFER bitmap, recorded once when its source is set.
    bool _blit = false;
    rt::Ref<nme::geom::Point> _point;
    bool _scroll = true;
};

}  // namespace com::brimlet
