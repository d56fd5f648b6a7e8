#include "com/brimlet/debug/ConsoleAssets.h"

#include "com/brimlet/Brim.h"
#include "nme/installer/Assets.h"
#include "nme/text/Font.h"

namespace com::brimlet::debug {

rt::Dynamic consoleFontName() {
    using nme::installer::Assets;
    rt::Ref<nme::text::Font> font = Assets::getFont("font/04B_03__.ttf");
    if (!font) font = Assets::getFont(Brim::defaultFont);
    if (!font || font->get_fontName().empty()) return {};
    return font->get_fontName();
}

}  // namespace com::brimlet::debug
