#pragma once
// A line or block of text laid out by a platform text field. BUFFER path: the field is drawn into
// the image's source whenever the text or its format changes. Hardware path: the field itself sits
// in its layer's sprite and only its position follows the graphic.

#include <string>

#include "com/brimlet/graphics/Image.h"
#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

namespace com::brimlet::graphics {

class Text : public Image {
    BRIM_CLASS(Text, Image)
public:
    Text() = default;
    // `options` (an object, may be null): "color", "font" (asset id), "size", "align", "leading",
    // "wordWrap", "resizable". The defaults it lacks are written into it; without "size" the text
    // draws at the platform's default size (12) and `size` reads 0 until set. In the hardware
    // render mode the glyphs, `textWidth` and `textHeight` are in window pixels: only the
    // position is scaled.
    void construct(const std::string& text, double px = 0, double py = 0, int width = 0, int height = 0,
                   const rt::Dynamic& options = rt::Dynamic());

    int size = 0;
    rt::Dynamic font;  // the loaded font's name, null until set through `set_font`
    rt::Dynamic text;  // null until the constructor sets it
    int textHeight = 0;
    int textWidth = 0;
    bool resizable = false;

    int set_layer(int value) override;
    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;
    void destroy() override;
    void updateBuffer(bool clearBefore = false) override;

    virtual int set_size(int value);
    virtual rt::Dynamic set_font(const rt::Dynamic& value);
    virtual rt::Dynamic set_text(const rt::Dynamic& value);

    int get_size() const { return size; }
    rt::Dynamic get_font() const { return font; }
    rt::Dynamic get_text() const { return text; }

private:
    rt::Ref<nme::display::Sprite> _parent;
    rt::Ref<nme::text::TextFormat> _format;
    rt::Ref<nme::text::TextField> _field;
};

}  // namespace com::brimlet::graphics
