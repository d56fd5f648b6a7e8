/*
 * A text field holds its text, formats, wrap setting and size, and builds its TextLayout only when
 * asked. The setters mark _dirty only when something the layout depends on has changed. layout()
 * rebuilds from the current format when the field is dirty or Font's generation has moved on, and
 * otherwise returns the cached layout. Reflection exposes the properties and the format method to
 * scripts.
 */
#include "nme/text/TextField.h"

#include <cmath>

#include "nme/text/Font.h"
#include "nme/text/TextFormatAlign.h"

namespace nme::text {

BRIM_REFLECT(TextField, "nme.text.TextField") {
    r.property("text", &TextField::get_text, &TextField::set_text)
        .property("wordWrap", &TextField::get_wordWrap, &TextField::set_wordWrap)
        .property("defaultTextFormat", &TextField::get_defaultTextFormat, &TextField::set_defaultTextFormat)
        .method("setTextFormat", &TextField::setTextFormat, {-1, -1})
        .property("textWidth", &TextField::get_textWidth)
        .property("textHeight", &TextField::get_textHeight)
        .property("selectable", &TextField::get_selectable, &TextField::set_selectable)
        .property("embedFonts", &TextField::get_embedFonts, &TextField::set_embedFonts)
        .constructor<>();
}

void TextField::set_text(const std::string& v) {
    // The text takes the default format again, copied into the field's own; the layout is
    // made again only when something it depends on changed.
    if (v != _text || !_format->sameAs(*_defaultFormat)) _dirty = true;
    _text = v;
    _format->assign(*_defaultFormat);
}

void TextField::set_wordWrap(bool v) {
    if (v != _wordWrap) _dirty = true;
    _wordWrap = v;
}

void TextField::set_defaultTextFormat(const rt::Ref<TextFormat>& f) {
    // Null becomes a new TextFormat, so _defaultFormat is never null, which set_text relies on.
    _defaultFormat = f ? f->clone() : rt::make<TextFormat>();
}

// The range arguments are ignored, and the whole field's format is merged. A merge that changes
// nothing leaves the layout as it is.
void TextField::setTextFormat(const rt::Ref<TextFormat>& f, int, int) {
    if (!f) return;
    if (_format->merge(*f)) _dirty = true;
}

void TextField::set_width(double v) {
    // A width that is non-finite or not positive becomes 0: NaN and -5 both give 0.
    const double w = std::isfinite(v) && v > 0 ? v : 0;
    if (w != _width) _dirty = true;
    _width = w;
}

// Height does not mark the layout dirty: build takes only the width.
void TextField::set_height(double v) { _height = std::isfinite(v) && v > 0 ? v : 0; }

// The bounds are the field's box, whatever the text actually covers.
bool TextField::contentBounds(double& x0, double& y0, double& x1, double& y1) const {
    x0 = y0 = 0;
    x1 = _width;
    y1 = _height;
    return true;
}

const TextLayout& TextField::layout() const {
    // A Font reset changes the generation, which forces a rebuild even when nothing in the field
    // changed.
    if (!_dirty && _fontGeneration == Font::generation()) return _layout;
    const TextFormat& f = *_format;
    TextLayout::Style s;
    s.face = Font::faceFor(f.font.isString() ? f.font.asString() : std::string());
    s.size = f.size.isNumber() ? f.size.asFloat() : DEFAULT_SIZE;
    // Only the low 24 bits are kept: 0x80FF0000 gives 0xFF0000.
    s.color = f.color.isNumber() ? std::uint32_t(f.color.asInt()) & 0xFFFFFF : 0;
    std::string align = f.align.isString() ? f.align.asString() : TextFormatAlign::LEFT;
    s.align = align == TextFormatAlign::RIGHT     ? TextLayout::Align::Right
              : align == TextFormatAlign::CENTER  ? TextLayout::Align::Center
              : align == TextFormatAlign::JUSTIFY ? TextLayout::Align::Justify
                                                  : TextLayout::Align::Left;
    // A non-finite leading counts as 0.
    s.leading = f.leading.isNumber() && std::isfinite(f.leading.asFloat()) ? f.leading.asFloat() : 0;
    _layout.build(_text, s, _wordWrap, _width);
    _dirty = false;
    _fontGeneration = Font::generation();
    return _layout;
}

}  // namespace nme::text
