#pragma once
// A solid circle whose x, y are the top-left corner of its bounding square. BUFFER path: an Image of
// the circle, rebuilt when the radius or the colour changes. Hardware path: a vector circle drawn
// into its layer's sprite every frame.

#include "com/brimlet/graphics/Image.h"

namespace com::brimlet::graphics::prototype {

class Circle : public Graphic {
    BRIM_CLASS(Circle, Graphic)
public:
    Circle() = default;
    void construct(int radius, int color = 0xFFFFFF);

    rt::Ref<Image> image;

    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;

    // Each setter rebuilds the image when the value changes.
    virtual int set_color(int value);
    virtual int set_radius(int value);
    virtual void createImage();

    int get_color() const { return _color; }
    int get_radius() const { return _radius; }

private:
    int _radius = 0;
    int _color = 0;
};

}  // namespace com::brimlet::graphics::prototype
