/*
 * Registers TextFormat's five attributes and its five-argument constructor for reflection, and
 * combines formats three ways: merge takes only `o`'s set attributes and reports a change, assign
 * copies every attribute including nulls, and sameAs compares all five.
 */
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

bool TextFormat::merge(const TextFormat& o) {
    bool changed = false;
    auto take = [&changed](rt::Dynamic& mine, const rt::Dynamic& theirs) {
        // An unset attribute in `o` leaves ours as it is, so merging an all-null format changes
        // nothing and returns false.
        if (theirs.isNull()) return;
        if (mine != theirs) changed = true;
        mine = theirs;
    };
    take(font, o.font);
    take(size, o.size);
    take(color, o.color);
    take(align, o.align);
    take(leading, o.leading);
    return changed;
}

void TextFormat::assign(const TextFormat& o) {
    font = o.font;
    size = o.size;
    color = o.color;
    align = o.align;
    leading = o.leading;
}

bool TextFormat::sameAs(const TextFormat& o) const {
    return font == o.font && size == o.size && color == o.color && align == o.align && leading == o.leading;
}

}  // namespace nme::text
