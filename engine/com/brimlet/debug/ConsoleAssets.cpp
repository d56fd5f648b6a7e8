/*
 * Passes the console's image lookups to EngineData and picks its font name: the engine's font,
 * else the one Brim::defaultFont names.
 */
#include "com/brimlet/debug/ConsoleAssets.h"

#include "com/brimlet/Brim.h"
#include "com/brimlet/EngineData.h"
#include "nme/display/BitmapData.h"
#include "nme/text/Font.h"

namespace com::brimlet::debug {

rt::Ref<nme::display::BitmapData> consoleImage(const std::string& id) { return EngineData::image(id); }

rt::Dynamic consoleFontName() {
    rt::Ref<nme::text::Font> font = EngineData::font(EngineData::FONT);
    if (!font && Brim::defaultFont != EngineData::FONT) font = EngineData::font(Brim::defaultFont);
    // A font with an empty face name counts as none.
    if (!font || font->get_fontName().empty()) return {};
    return font->get_fontName();
}

}  // namespace com::brimlet::debug
