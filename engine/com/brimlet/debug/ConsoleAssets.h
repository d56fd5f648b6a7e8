#pragma once
// The console's own assets: its button and logo images and the font its texts are set in, which
// the engine ships (EngineData) unless the game's asset table lists its own.

#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace nme::display {
class BitmapData;
}

namespace com::brimlet::debug {

// One of the console's images by its id (EngineData::CONSOLE_LOGO): the table's row when the id
// is listed, else the engine's copy; null when neither loads.
rt::Ref<nme::display::BitmapData> consoleImage(const std::string& id);

// The name of the engine's font (the table's, else the engine's copy), else of the font named by
// Brim.defaultFont; null when none loads (the platform's default face is used then).
rt::Dynamic consoleFontName();

}  // namespace com::brimlet::debug
