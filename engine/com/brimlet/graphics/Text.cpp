/*
 * Shows a string as an Image. A platform text field lays out and measures the text from a format
 * built from an options record with defaults. In software mode the field is drawn into a bitmap
 * that grows to fit, and the base buffer and tint take over from there. In hardware mode the field
 * itself sits in its layer's sprite and render only positions it. Text, size and font changes all
 * relayout through updateBuffer.
 */
#include "com/brimlet/graphics/Text.h"

#include <algorithm>
#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/EngineData.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "nme/text/Font.h"
#include "nme/text/TextFormatAlign.h"
#include "rt/DynamicObject.h"
#include "rt/Numbers.h"

namespace com::brimlet::graphics {

using nme::display::BitmapData;
using nme::geom::Point;
using nme::geom::Rectangle;

BRIM_REFLECT(Text, "com.brimlet.graphics.Text") {
    // The field, its format and its sprite are the text's own and dereferenced: read-only by name.
    r.field("_parent", &Text::_parent, rt::readOnly)
        .field("_format", &Text::_format, rt::readOnly)
        .field("_field", &Text::_field, rt::readOnly)
        .property("size", &Text::get_size, &Text::set_size, &Text::size)
        .property("font", &Text::get_font, &Text::set_font, &Text::font)
        .property("text", &Text::get_text, &Text::set_text, &Text::text)
        .field("textHeight", &Text::textHeight)
        .field("textWidth", &Text::textWidth)
        .field("resizable", &Text::resizable)
        .method("set_layer", &Text::set_layer)
        .method("destroy", &Text::destroy)
        .method("render", &Text::render)
        .method("updateBuffer", &Text::updateBuffer, {false})
        .constructor<std::string, double, double, int, int, rt::Dynamic>({0.0, 0.0, 0, 0, rt::Dynamic()});
}

namespace {

// With no screen, the scale is 1.
double fullScaleX() { return Brim::screen ? Brim::screen->fullScaleX : 1; }
double fullScaleY() { return Brim::screen ? Brim::screen->fullScaleY : 1; }

// The options record: an anonymous object, or any object with members by name.
bool hasOption(const rt::Dynamic& o, const std::string& key) {
    if (auto d = o.as<rt::DynamicObject>()) return d->has(key);
    return rt::hasField(o, key);
}
rt::Dynamic option(const rt::Dynamic& o, const std::string& key) {
    if (auto d = o.as<rt::DynamicObject>()) return d->get(key);
    return rt::getProperty(o, key);
}
void setOption(const rt::Dynamic& o, const std::string& key, const rt::Dynamic& v) {
    if (auto d = o.as<rt::DynamicObject>()) return d->set(key, v);
    rt::setProperty(o, key, v);
}
// Present and non-zero.
bool flagOption(const rt::Dynamic& o, const std::string& key) {
    // For example, a wordWrap of 0 is off, 1 is on, and a missing key gives a null value, read as
    // a bool.
    rt::Dynamic v = option(o, key);
    if (v.isNumber()) return v.asFloat() != 0;
    return v.asBool();
}

// The font through the asset table, or the engine's own copy of a font it ships; a missing font
// gives no name, so the platform's default face is used.
rt::Dynamic fontName(const rt::Dynamic& id) {
    auto f = EngineData::font(id.toString());
    if (!f || f->get_fontName().empty()) return {};
    return f->get_fontName();
}

}  // namespace

// Null options give white text. In any record, a missing font becomes the engine default, a size
// of 0 becomes 16, and a missing alignment becomes left. The record passed in is changed in place.
void Text::construct(const std::string& value, double px, double py, int width, int height,
                     const rt::Dynamic& givenOptions) {
    rt::Dynamic options = givenOptions;
    if (options.isNull()) {
        auto made = rt::make<rt::DynamicObject>();
        made->set("color", 0xFFFFFF);
        options = made;
    }
    if (!hasOption(options, "font")) setOption(options, "font", Brim::defaultFont);
    if (hasOption(options, "size")) {
        rt::Dynamic s = option(options, "size");
        if (s.isNumber() && s.asFloat() == 0) setOption(options, "size", 16);
    }
    if (!hasOption(options, "align")) setOption(options, "align", nme::text::TextFormatAlign::LEFT);

    _format = rt::make<nme::text::TextFormat>(fontName(option(options, "font")), option(options, "size"),
                                              option(options, "color"));
    _format->align = option(options, "align").toString();
    _format->leading = option(options, "leading");

    _field = rt::make<nme::text::TextField>();
    _field->set_wordWrap(flagOption(options, "wordWrap"));
    _field->set_defaultTextFormat(_format);
    _field->set_text(value);
    resizable = flagOption(options, "resizable");

    // A zero width or height becomes the measured text size plus 4 pixels of margin.
    if (width == 0) width = rt::toInt(_field->get_textWidth() + 4);
    if (height == 0) height = rt::toInt(_field->get_textHeight() + 4);

    rt::Dynamic source;
    if (RenderMode::has(Brim::renderMode, RenderMode::HARDWARE())) {
        // The region has no texture and the field's size; it exists only so the base class takes
        // the region path and reports a size.
        source = rt::make<atlas::AtlasRegion>(nullptr, 0,
                                              rt::make<Rectangle>(0, 0, _field->get_width(), _field->get_height()));
        _blit = false;
        // It joins its layer's sprite now but has no place until its first render.
        _field->set_visible(false);
    } else {
        source = Brim::createBitmap(width, height, true);
        _blit = true;
    }
    // Not on a layer yet, so the base construction's set_layer(10) puts the field in its sprite.
    layer = 0;
    // An empty name, so the text never flips. Base construction calls the virtual updateBuffer, so
    // the field is already laid out and drawn once here.
    Image::construct(source, nullptr, "");
    // Stores the value in `text` for the property and later comparisons, and draws it into the
    // buffer that now exists.
    set_text(value);
    x = px;
    y = py;
}

rt::Dynamic Text::set_text(const rt::Dynamic& value) {
    // A null and a non-null value never count as the same, even when they compare equal.
    if (value == text && value.isNull() == text.isNull()) return value;
    text = value;
    _field->set_text(value.isNull() ? std::string() : value.toString());
    updateBuffer();
    return value;
}

int Text::set_size(int value) {
    if (value == size) return value;
    size = value;
    _format->size = value;
    updateBuffer();
    return value;
}

rt::Dynamic Text::set_font(const rt::Dynamic& value) {
    if (value == font && value.isNull() == font.isNull()) return value;
    // Stores the resolved face name, or null for a missing font, and returns that rather than the
    // id given.
    font = fontName(value);
    _format->font = font;
    updateBuffer();
    return font;
}

void Text::updateBuffer(bool clearBefore) {
    // The format is applied again each time, so size and font changes reach text that is already
    // set.
    _field->setTextFormat(_format);
    // In software mode the text wraps at the buffer's width before it is measured.
    if (_blit && _bufferRect) _field->set_width(_bufferRect->width);
    textWidth = rt::toInt(std::ceil(_field->get_textWidth() + 4));
    _field->set_width(textWidth);
    textHeight = rt::toInt(std::ceil(_field->get_textHeight() + 4));
    _field->set_height(textHeight);
    if (!_blit || !_source) return;

    if (resizable && _bufferRect) {
        _bufferRect->width = textWidth;
        _bufferRect->height = textHeight;
    }
    // The source only grows, never shrinks. A 100x20 source holding text that needs 130x18 becomes
    // 130x20, and the buffer is rebuilt to match.
    if (_source->get_width() < textWidth || _source->get_height() < textHeight) {
        _source = Brim::createBitmap(std::max(_source->get_width(), textWidth),
                                     std::max(_source->get_height(), textHeight), true);
        _sourceRect = _source->get_rect();
        createBuffer();
    } else {
        // Otherwise the old text is erased before the redraw.
        _source->fillRect(_sourceRect, 0);
    }
    if (resizable) {
        _field->set_width(textWidth);
        _field->set_height(textHeight);
    }
    _source->draw(_field);
    // Copies the new pixels into the buffer and bakes in the tint.
    Image::updateBuffer(clearBefore);
}

void Text::render(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& point, const rt::Ref<Point>& camera) {
    if (_blit) {
        Image::render(target, point, camera);
        return;
    }
    // The field is positioned in window pixels and shows from its first render on.
    const Point& p = point ? *point : *Brim::zero;
    const Point& cam = camera ? *camera : *Brim::zero;
    _field->set_x((p.x + x - originX - cam.x * scrollX) * fullScaleX());
    _field->set_y((p.y + y - originY - cam.y * scrollY) * fullScaleY());
    _field->set_visible(true);
}

int Text::set_layer(int value) {
    if (value == layer) return value;
    // In hardware mode the field moves from its old layer's sprite to the new one's.
    if (!_blit) {
        destroy();
        _parent = atlas::AtlasData::getSpriteByLayer(value);
        _parent->addChild(_field);
    }
    return Graphic::set_layer(value);
}

void Text::destroy() {
    // Several entities may share one text, so it may already be out of its sprite.
    if (_parent && _field->get_parent() == _parent.get()) _parent->removeChild(_field);
}

}  // namespace com::brimlet::graphics
