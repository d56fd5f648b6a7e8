#include "nme/text/TextFormat.h"

namespace nme::text {

BRIM_REFLECT(TextFormat, "nme.text.TextFormat") {
    r.field("font", &TextFormat::font)
        .field("size", &TextFormat::size)
        .field("color", &TextFormat::color)
        .field("align", &TextFormat::align)
        .field("leading", &TextFormat::leading)
        .constructor<rt::Dynamic, rt::Dynamic, rt::Dynamic, rt::Dynamic, rt::Dynamic>();
}

void TextFormat::merge(const TextFormat& o) {
    if (!o.font.isNull()) font = o.font;
    if (!o.size.isNull()) size = o.size;
    if (!o.color.isNull()) color = o.color;
    if (!o.align.isNull()) align = o.align;
    if (!o.leading.isNull()) leading = o.leading;
}

}  // namespace nme::text
