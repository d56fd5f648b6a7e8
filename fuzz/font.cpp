// A font file (nme.text.Font, which takes a path: the input goes through a file), then text laid
// out and drawn in the face it gave.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/text/Font.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

using nme::text::Font;
using nme::text::TextField;
using nme::text::TextFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::WorkDir dir;
    static const bool ready = (fuzz::silenceTraces(), true);
    (void)ready;
    // No face of an earlier input: the same path holds another file now.
    rt::resetStatics();

    auto font = rt::make<Font>(dir.write("font.ttf", data, size));
    if (!font->get_fontName().empty()) {
        FUZZ_CHECK(Font::faceFor(font->get_fontName()) != nullptr, "a loaded font has no face under its name");
        auto field = rt::make<TextField>();
        field->set_defaultTextFormat(rt::make<TextFormat>(font->get_fontName(), 24, 0x102030));
        field->set_wordWrap(true);
        field->set_width(120);
        field->set_text("High Score: 1234567890\nClick to start \xC3\xA9\xE2\x82\xAC");
        const double w = field->get_textWidth(), h = field->get_textHeight();
        FUZZ_CHECK(std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0, "the text's size is not a size");
        auto target = rt::make<nme::display::BitmapData>(128, 64, true, 0);
        target->draw(field);
    }
    return 0;
}
