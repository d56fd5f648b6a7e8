/*
 * Direct writes to the public position, origin and scale fields bypass both update and the
 * fullScale products, so only the virtual setters keep the matrix in step.
 */
#pragma once
// The output surface and display transform: two screen bitmaps that swap every buffer-mode frame,
// and the position, origin, scale and rotation that map logical pixels to the window.

#include <vector>

#include "nme/display/Bitmap.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Matrix.h"
#include "rt/Array.h"

namespace com::brimlet {

namespace graphics {
class Image;
}

class Screen : public rt::Object {
    BRIM_CLASS(Screen, rt::Object)
public:
    Screen() = default;
    ~Screen() override;
    void construct();

    // Copied from Brim::width and Brim::height on each resize.
    int height = 0, width = 0;
    // Kept equal to scale times scaleX and scaleY by the three scale setters.
    double fullScaleX = 1, fullScaleY = 1;
    double scale = 1;
    double scaleX = 1, scaleY = 1;
    // The pivot for rotation, in logical pixels.
    int originX = 0, originY = 0;
    int x = 0, y = 0;

    int get_x() const { return x; }
    int get_y() const { return y; }
    int get_originX() const { return originX; }
    int get_originY() const { return originY; }
    double get_scale() const { return scale; }
    double get_scaleX() const { return scaleX; }
    double get_scaleY() const { return scaleY; }

    virtual rt::Ref<graphics::Image> capture();
    virtual int get_mouseY() const;
    virtual int get_mouseX() const;
    virtual bool set_smoothing(bool value);
    virtual bool get_smoothing() const;
    virtual double set_angle(double degrees);
    virtual double get_angle() const;
    virtual double set_scale(double value);
    virtual double set_scaleY(double value);
    virtual double set_scaleX(double value);
    virtual int set_originY(int value);
    virtual int set_originX(int value);
    virtual int set_y(int value);
    virtual int set_x(int value);
    virtual int set_color(int value);
    virtual int get_color() const { return _color; }
    virtual void update();
    virtual void redraw();
    virtual void refresh();
    virtual void addFilter(const rt::Ref<rt::Array>& filters);
    virtual void swap();
    virtual void resize();
    virtual void disposeBitmap(const rt::Ref<nme::display::Bitmap>& bitmap);
    virtual void init();

private:
    // The fill used by refresh. Nothing in the shown code changes it from 0.
    int _color = 0;
    // Stored in radians. get_angle converts it back to degrees.
    double _angle = 0;
    rt::Ref<nme::geom::Matrix> _matrix;
    // The index, 0 or 1, of the bitmap that Brim::buffer currently points to.
    int _current = 0;
    std::vector<rt::Ref<nme::display::Bitmap>> _bitmap;
    rt::Ref<nme::display::Sprite> _sprite;
};

}  // namespace com::brimlet
