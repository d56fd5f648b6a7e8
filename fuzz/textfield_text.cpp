// Any bytes as the text of a TextField (valid UTF-8 or not), laid out and drawn. The first byte
// picks the field's settings, so one input covers sizes, widths, wrapping and alignments.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/text/TextFormatAlign.h"

using nme::text::TextField;
using nme::text::TextFormat;
using nme::text::TextFormatAlign;

namespace {

rt::Ref<TextField> field(const std::string& text, int size, const std::string& align, bool wrap, double width) {
    auto f = rt::make<TextField>();
    f->set_defaultTextFormat(rt::make<TextFormat>(rt::Dynamic(), size, 0x204060, align, 2));
    f->set_wordWrap(wrap);
    f->set_width(width);
    f->set_height(80);
    f->set_text(text);
    return f;
}

double referenceWidth(int size) {
    return field("Click to start", size, TextFormatAlign::LEFT, false, 300)->get_textWidth();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (fuzz::silenceTraces(), true);
    (void)ready;
    rt::resetStatics();
    if (size == 0) return 0;

    const std::uint8_t settings = data[0];
    static const std::string aligns[] = {TextFormatAlign::LEFT, TextFormatAlign::RIGHT, TextFormatAlign::CENTER,
                                         TextFormatAlign::JUSTIFY};
    const int fontSize = 1 + (settings & 0x0F) * 6;  // 1 to 91 pixels
    const bool wrap = settings & 0x10;
    const double width = (settings & 0x20) ? 24 : 160;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const double reference = referenceWidth(fontSize);
    FUZZ_CHECK(reference > 0, "the default face measures nothing");
    auto f = field(text, fontSize, aligns[settings >> 6], wrap, width);

    const double w = f->get_textWidth(), h = f->get_textHeight();
    FUZZ_CHECK(std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0, "the text's size is not a size");
    FUZZ_CHECK(text.empty() == (h == 0), "a text has no height, or no text has one");
    auto target = rt::make<nme::display::BitmapData>(64, 48, true, 0);
    target->draw(f);

    // No text may change how later texts of the same face and size measure.
    FUZZ_CHECK(referenceWidth(fontSize) == reference, "a text changed how another text measures");
    return 0;
}
