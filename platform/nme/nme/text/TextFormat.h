#pragma once

#include "rt/Reflect.h"

namespace nme::text {

// Character and paragraph format. Every attribute may be null (unset): a field then uses its
// own value, or the platform default. font: String (a font's name), size: Int, color: Int
// 0xRRGGBB, align: String (see TextFormatAlign), leading: Int (extra pixels between lines).
class TextFormat : public rt::Object {
    BRIM_CLASS(TextFormat, rt::Object)
public:
    TextFormat(rt::Dynamic font = {}, rt::Dynamic size = {}, rt::Dynamic color = {}, rt::Dynamic align = {},
               rt::Dynamic leading = {})
        : font(std::move(font)), size(std::move(size)), color(std::move(color)), align(std::move(align)),
          leading(std::move(leading)) {}

    rt::Dynamic font;
    rt::Dynamic size;
    rt::Dynamic color;
    rt::Dynamic align;
    rt::Dynamic leading;

    rt::Ref<TextFormat> clone() const { return rt::make<TextFormat>(font, size, color, align, leading); }
    // Takes every attribute of `o` that is set.
    void merge(const TextFormat& o);
};

}  // namespace nme::text
