#pragma once
// The console's own assets: its button and logo images and the font its texts are set in. A game
// that lists them in its asset table gives its own files; otherwise the engine's copies are used,
// installed beside the engine's library (share/brimlet) or, in the build, the build's assets.

#include <filesystem>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace nme::display {
class BitmapData;
}

namespace com::brimlet::debug {

// The folder of the engine's copies, found once from where the engine's library lies; empty
// when neither place holds them.
const std::filesystem::path& consoleAssetFolder();

// One of the console's images by its id ("gfx/debug/console_logo.png"): the table's row when
// the id is listed, else the engine's copy; null when neither loads.
rt::Ref<nme::display::BitmapData> consoleImage(const std::string& id);

// The name of the font "font/04B_03__.ttf" (the table's, else the engine's copy), else of the
// font named by Brim.defaultFont; null when none loads (the platform's default face is used then).
rt::Dynamic consoleFontName();

}  // namespace com::brimlet::debug
