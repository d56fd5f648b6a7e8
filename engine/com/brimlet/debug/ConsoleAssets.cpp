#include "com/brimlet/debug/ConsoleAssets.h"

#include <dlfcn.h>

#include <system_error>

#include "com/brimlet/Brim.h"
#include "nme/display/BitmapData.h"
#include "nme/installer/Assets.h"
#include "nme/text/Font.h"

namespace com::brimlet::debug {

namespace fs = std::filesystem;
using nme::installer::Assets;

namespace {

const char* const kFontId = "font/04B_03__.ttf";
const char* const kImageIds[] = {"gfx/debug/console_debug.png",  "gfx/debug/console_logo.png",
                                 "gfx/debug/console_output.png", "gfx/debug/console_pause.png",
                                 "gfx/debug/console_play.png",   "gfx/debug/console_step.png"};

// The engine's copy of one of the console's own assets, unless the game's asset table lists the id
// (its own file wins); no other name reaches the engine's folder.
fs::path engineCopy(const std::string& id) {
    const fs::path& folder = consoleAssetFolder();
    if (folder.empty() || !Assets::getResourceName(id).isNull()) return {};
    if (id == kFontId) return folder / id;
    for (const char* own : kImageIds)
        if (id == own) return folder / id;
    return {};
}

}  // namespace

const fs::path& consoleAssetFolder() {
    static const fs::path folder = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<const void*>(&consoleAssetFolder), &info) || !info.dli_fname) return fs::path();
        std::error_code ec;
        const fs::path library = fs::canonical(info.dli_fname, ec);
        if (ec) return fs::path();
        for (const char* relative : {BRIMLET_INSTALLED_ASSETS, BRIMLET_BUILT_ASSETS}) {
            fs::path candidate = (library.parent_path() / relative).lexically_normal();
            if (fs::is_directory(candidate / "gfx/debug", ec) && fs::is_directory(candidate / "font", ec))
                return candidate;
        }
        return fs::path();
    }();
    return folder;
}

rt::Ref<nme::display::BitmapData> consoleImage(const std::string& id) {
    const fs::path copy = engineCopy(id);
    if (copy.empty()) return Assets::getBitmapData(id);
    return nme::display::BitmapData::load(copy.string());
}

rt::Dynamic consoleFontName() {
    rt::Ref<nme::text::Font> font;
    const fs::path copy = engineCopy(kFontId);
    if (copy.empty()) font = Assets::getFont(kFontId);
    else font = rt::make<nme::text::Font>(copy.string());
    if (!font) font = Assets::getFont(Brim::defaultFont);
    if (!font || font->get_fontName().empty()) return {};
    return font->get_fontName();
}

}  // namespace com::brimlet::debug
