#pragma once
// A drawable surface of any size, kept as a grid of bitmaps of at most 4000 × 4000 pixels, drawn by
// copying into the target with its colour and alpha applied at each render.

#include <vector>

#include "com/brimlet/Graphic.h"
#include "nme/display/Graphics.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Array.h"

namespace com::brimlet::graphics {

class Canvas : public Graphic {
    BRIM_CLASS(Canvas, Graphic)
public:
    Canvas() = default;
    void construct(int width, int height);

    // Larger canvases are refused rather than allocating gigabytes of buffers.
    static constexpr long long MAX_PIXELS = 1LL << 26;

    rt::Dynamic blend;  // a blend mode name, or null

    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;

    virtual int get_height() const;
    virtual int get_width() const;
    virtual void shift(int x = 0, int y = 0);
    virtual double set_alpha(double value);
    virtual double get_alpha() const;
    virtual int set_color(int value);
    virtual int get_color() const;
    virtual void drawGraphic(int x, int y, const rt::Ref<Graphic>& source);
    virtual void fillTexture(const rt::Ref<nme::geom::Rectangle>& rect,
                             const rt::Ref<nme::display::BitmapData>& texture);
    virtual void drawRect(const rt::Ref<nme::geom::Rectangle>& rect, int color = 0, double alpha = 1);
    virtual void fill(const rt::Ref<nme::geom::Rectangle>& rect, int color = 0, double alpha = 1);
    virtual void draw(int x, int y, const rt::Ref<nme::display::BitmapData>& source,
                      const rt::Ref<nme::geom::Rectangle>& rect = nullptr);

protected:
    void updateTint();
    // Calls `f(buffer, ox, oy)` for every buffer with its offset in the canvas.
    template <class F>
    void eachBuffer(F&& f) {
        double ox = 0, oy = 0;
        for (auto& buffer : _buffers) {
            f(*buffer, ox, oy);
            ox += _maxWidth;
            if (ox >= _width) {
                ox = 0;
                oy += _maxHeight;
            }
        }
    }

    // The colour and size a subclass (Backdrop) draws with.
    double _blue = 1;
    double _green = 1;
    double _red = 1;
    double _alpha = 1;
    int _height = 0;
    int _width = 0;

private:
    rt::Ref<nme::display::Graphics> _graphics;
    rt::Ref<nme::geom::Rectangle> _rect;
    int _refHeight = 0;
    int _refWidth = 0;
    rt::Ref<nme::display::BitmapData> _ref;  // pixel (column, row) holds that buffer's index
    rt::Ref<nme::geom::Matrix> _matrix;
    rt::Ref<nme::geom::ColorTransform> _colorTransform;
    rt::Ref<nme::geom::ColorTransform> _tint;
    int _color = 0xFFFFFF;
    int _maxHeight = 4000;
    int _maxWidth = 4000;
    std::vector<rt::Ref<nme::display::BitmapData>> _buffers;
};

}  // namespace com::brimlet::graphics
