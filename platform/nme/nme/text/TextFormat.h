#pragma once

#include "rt/Reflect.h"

namespace nme::text {

// Character and paragraph format. Every attribute may be null (unset): a field then uses its
// own value, or the platform default. font: String (a font's name), size: Int, color: Int
// 0xRRGGBB, align: String (see TextFormatAlign), leading: Int (extra pixels between lines).
class TextFormat : public rt::Object {
    BRIM_CLASS(TextFormat, rt::Object)
public:
    TextFormat(rt::Dynamic font_ = {}, rt::Dynamic size_ = {}, rt::Dynamic color_ = {}, rt::Dynamic align_ = {},
               rt::Dynamic leading_ = {})
        : font(std::move(font_)), size(std::move(size_)), color(std::move(color_)), align(std::move(align_)),
          leading(std::move(leading_)) {}

    rt::Dynamic font;
    rt::Dynamic size;
    rt::Dynamic color;
    rt::Dynamic align;
    rt::Dynamic leading;

    rt::Ref<TextFormat> clone() const { return rt::make<TextFormat>(font, size, color, align, leading); }
    // Takes every attribute of `o` that is set; true when one of them differed.
    bool merge(const TextFormat& o);
    // Takes every attribute of `o`, set or not.
    void assign(const TextFormat& o);
    bool sameAs(const TextFormat& o) const;
};

}  // namespace nme::text
