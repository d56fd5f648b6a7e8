#pragma once

#include <cstdint>
#include <string>

#include "nme/display/InteractiveObject.h"
#include "nme/text/TextFormat.h"
#include "nme/text/TextLayout.h"

namespace nme::text {

// A box of text on the display list. The whole text has one format: setting `text` gives it the
// default format, setTextFormat changes the set attributes of the current one. Attributes unset
// in both use the platform defaults (DEFAULT_SIZE, black, the default face, left, no leading).
class TextField : public display::InteractiveObject {
    BRIM_CLASS(TextField, display::InteractiveObject)
public:
    static constexpr double DEFAULT_SIZE = 12;
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 100;

    TextField() = default;

    const std::string& get_text() const { return _text; }
    void set_text(const std::string& v);
    bool get_wordWrap() const { return _wordWrap; }
    void set_wordWrap(bool v);
    // A copy of the default format; setting one copies its values.
    rt::Ref<TextFormat> get_defaultTextFormat() const { return _defaultFormat->clone(); }
    void set_defaultTextFormat(const rt::Ref<TextFormat>& f);
    // Applies the attributes of `f` that are set to the whole text (the indices are accepted
    // for the familiar signature; the text has a single format).
    void setTextFormat(const rt::Ref<TextFormat>& f, int beginIndex = -1, int endIndex = -1);
    rt::Ref<TextFormat> getTextFormat() const { return _format->clone(); }

    // Size of the text, without the 2-pixel margin on each side.
    double get_textWidth() const { return layout().textWidth; }
    double get_textHeight() const { return layout().textHeight; }

    // The field's box (not a scale).
    double get_width() const override { return _width; }
    void set_width(double v) override;
    double get_height() const override { return _height; }
    void set_height(double v) override;

    bool get_selectable() const { return _selectable; }
    void set_selectable(bool v) { _selectable = v; }
    // Kept; every face is drawn from its file.
    bool get_embedFonts() const { return _embedFonts; }
    void set_embedFonts(bool v) { _embedFonts = v; }

    bool contentBounds(double& x0, double& y0, double& x1, double& y1) const override;
    bool hitTestContent(double lx, double ly) const override { return lx >= 0 && ly >= 0 && lx < _width && ly < _height; }

    // The laid-out text, rebuilt when something it depends on changed.
    const TextLayout& layout() const;

private:
    rt::Ref<TextFormat> _defaultFormat = rt::make<TextFormat>();
    rt::Ref<TextFormat> _format = rt::make<TextFormat>();
    std::string _text;
    bool _wordWrap = false;
    bool _selectable = true;
    bool _embedFonts = false;
    double _width = DEFAULT_WIDTH, _height = DEFAULT_HEIGHT;
    mutable TextLayout _layout;
    mutable bool _dirty = true;
    // The faces the layout was made with (Font::generation); they may have gone since.
    mutable std::uint64_t _fontGeneration = 0;
};

}  // namespace nme::text
