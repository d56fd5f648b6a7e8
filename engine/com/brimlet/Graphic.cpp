/*
 * Registers Graphic's reflected members and supplies the defaults shared by every drawable.
 * construct resets position, scroll factors and flags, and gives the graphic a fresh scratch
 * point. It sets the layer through the virtual set_layer rather than by direct assignment. The
 * base render draws nothing; subclasses supply the drawing.
 */
#include "com/brimlet/Graphic.h"

#include "com/brimlet/Brim.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"

namespace com::brimlet {

BRIM_REFLECT(Graphic, "com.brimlet.Graphic") {
    // _blit and _point are read-only to reflection; layer is a property, so a reflected write also
    // goes through the virtual set_layer.
    r.field("_blit", &Graphic::_blit, rt::readOnly)
        .field("_point", &Graphic::_point, rt::readOnly)
        .field("_scroll", &Graphic::_scroll)
        .property("layer", &Graphic::get_layer, &Graphic::set_layer, &Graphic::layer)
        .field("relative", &Graphic::relative)
        .field("scrollY", &Graphic::scrollY)
        .field("scrollX", &Graphic::scrollX)
        .field("y", &Graphic::y)
        .field("x", &Graphic::x)
        .field("visible", &Graphic::visible)
        .field("active", &Graphic::active)
        .method("render", &Graphic::render)
        .method("destroy", &Graphic::destroy)
        .method("update", &Graphic::update)
        .constructor<>();
}

void Graphic::construct() {
    active = false;
    visible = true;
    x = y = 0;
    scrollX = scrollY = 1;
    relative = true;
    _scroll = true;
    _point = rt::make<nme::geom::Point>();
    // Going through the virtual setter lets a subclass override react to the starting layer, which
    // is why subclasses set up what their overrides need before calling construct.
    set_layer(Brim::BASELAYER);
}

int Graphic::set_layer(int value) {
    layer = value;
    return layer;
}

void Graphic::render(const rt::Ref<nme::display::BitmapData>&, const rt::Ref<nme::geom::Point>&,
                     const rt::Ref<nme::geom::Point>&) {}

}  // namespace com::brimlet
