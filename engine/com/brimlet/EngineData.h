#pragma once
// The files the engine ships with itself: the debug console's images and the default font
// (Brim.defaultFont). They lie beside the engine's library (share/brimlet when installed; in the
// build, the build's assets folder). A game whose asset table lists one of these ids gets its own
// file for it; otherwise the engine's copy serves, so a game needs no row for them.

#include <filesystem>
#include <span>
#include <string>

#include "com/brimlet/EngineDataIds.h"
#include "rt/Object.h"

namespace nme::display {
class BitmapData;
}
namespace nme::text {
class Font;
}

namespace com::brimlet {

class EngineData {
public:
    using File = enginedata::File;
    static constexpr const char* FONT = enginedata::FONT;
    static constexpr const char* CONSOLE_DEBUG = enginedata::CONSOLE_DEBUG;
    static constexpr const char* CONSOLE_LOGO = enginedata::CONSOLE_LOGO;
    static constexpr const char* CONSOLE_OUTPUT = enginedata::CONSOLE_OUTPUT;
    static constexpr const char* CONSOLE_PAUSE = enginedata::CONSOLE_PAUSE;
    static constexpr const char* CONSOLE_PLAY = enginedata::CONSOLE_PLAY;
    static constexpr const char* CONSOLE_STEP = enginedata::CONSOLE_STEP;

    // Every file the engine ships.
    static std::span<const File> files();

    // The folder that holds the engine's copies, found once from where the engine's library lies;
    // empty when neither the installed nor the build's folder holds them.
    static const std::filesystem::path& folder();

    // Where `id` loads from when the game's table does not list it: the engine's copy. Empty for
    // a listed id, an id the engine does not ship, or when the engine's folder is missing.
    static std::filesystem::path copyOf(const std::string& id);

    // The image or font of `id`: the table's row when listed, else the engine's copy, else the
    // table's lookup (which reports the missing id). Null when none loads.
    static rt::Ref<nme::display::BitmapData> image(const std::string& id);
    static rt::Ref<nme::text::Font> font(const std::string& id);
};

}  // namespace com::brimlet
