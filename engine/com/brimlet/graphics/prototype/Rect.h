#pragma once
// A solid rectangle. BUFFER path: an Image of the rectangle, rebuilt when a dimension or the colour
// changes. Hardware path: a vector rectangle drawn into its layer's sprite every frame.

#include "com/brimlet/graphics/Image.h"

namespace com::brimlet::graphics::prototype {

class Rect : public Graphic {
    BRIM_CLASS(Rect, Graphic)
public:
    Rect() = default;
    void construct(int width, int height, int color = 0xFFFFFF);

    rt::Ref<Image> image;

    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;

    // Each setter rebuilds the image when the value changes.
    virtual int set_color(int value);
    virtual int set_width(int value);
    virtual int set_height(int value);
    virtual void createImage();

    int get_color() const { return _color; }
    int get_width() const { return _width; }
    int get_height() const { return _height; }

private:
    int _height = 0;
    int _width = 0;
    int _color = 0;
};

}  // namespace com::brimlet::graphics::prototype
