#pragma once
// A bitmap graphic: a rectangle of a source picture, optionally rotated, scaled, mirrored, tinted
// and faded. BUFFER path: a private copy of the visible pixels with the tint baked in, copied or
// drawn into the target. Hardware path: one textured quad per frame for an atlas region.

#include <map>
#include <string>

#include "com/brimlet/Graphic.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"

namespace com::brimlet::graphics {

namespace prototype {
class Circle;
class Rect;
}  // namespace prototype

class Image : public Graphic {
    BRIM_CLASS(Image, Graphic)
public:
    Image() = default;
    // `source`: a BitmapData, TextureAtlas (`name` picks the region), AtlasRegion or asset id.
    // `name` is otherwise the key of the shared mirrored bitmap used by `flipped`: an image made
    // without one (a Text, or an asset id in the hardware render mode) ignores `flipped`, which
    // stays false, and every image of one name shares one mirror.
    void construct(const rt::Dynamic& source, const rt::Ref<nme::geom::Rectangle>& clipRect = nullptr,
                   const std::string& name = "");

    bool smooth = false;
    rt::Dynamic blend;  // a blend mode name; any non-null value forces the matrix path
    double originY = 0;
    double originX = 0;
    double scaleY = 1;
    double scaleX = 1;
    double scale = 1;
    double angle = 0;

    // Solid shapes (see prototype::Rect and prototype::Circle).
    // Solid shapes. In the hardware render mode they draw at their logical position and size in
    // window pixels: a window larger than the logical size does not scale them.
    static rt::Ref<prototype::Rect> createRect(int width, int height, int color = 0xFFFFFF);
    static rt::Ref<prototype::Circle> createCircle(int radius, int color = 0xFFFFFF);

    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;

    virtual rt::Ref<nme::geom::Rectangle> get_clipRect() const;
    virtual int get_scaledHeight() const;
    virtual int get_scaledWidth() const;
    virtual int get_height() const;
    virtual int get_width() const;
    virtual void centerOO();
    virtual void centerOrigin();
    virtual bool set_flipped(bool value);
    virtual bool get_flipped() const;
    virtual int set_color(int value);
    virtual int get_color() const;
    virtual double set_alpha(double value);
    virtual double get_alpha() const;
    virtual void clear();
    virtual void updateBuffer(bool clearBefore = false);
    virtual void createBuffer();
    virtual void init();
    virtual void setBitmapSource(const rt::Ref<nme::display::BitmapData>& bitmap);
    virtual void setAtlasRegion(const rt::Ref<atlas::AtlasRegion>& region);

protected:
    void updateTint();

    // A subclass that draws its own source (Text) sizes these.
    rt::Ref<nme::geom::Rectangle> _bufferRect;
    rt::Ref<nme::geom::Rectangle> _sourceRect;
    rt::Ref<nme::display::BitmapData> _source;

private:
    // Engine-wide state in one struct: the mirrored sources shared by every image with the same
    // key. The static name below refers into it.
    struct State {
        std::map<std::string, rt::Ref<nme::display::BitmapData>> _flips;
    };
    BRIM_STATE;
    static inline std::map<std::string, rt::Ref<nme::display::BitmapData>>& _flips = state._flips;

    rt::Ref<nme::display::BitmapData> _flip;
    bool _flipped = false;
    std::string _class;
    double _blue = 1;
    double _green = 1;
    double _red = 1;
    rt::Ref<nme::geom::Matrix> _matrix;
    rt::Ref<nme::geom::ColorTransform> _colorTransform;
    rt::Ref<nme::geom::ColorTransform> _tint;
    int _color = 0xFFFFFF;
    double _alpha = 1;
    rt::Ref<atlas::AtlasRegion> _region;
    rt::Ref<nme::display::Bitmap> _bitmap;
    rt::Ref<nme::display::BitmapData> _buffer;
};

}  // namespace com::brimlet::graphics
