#pragma once
// The console's assets through the game's asset table, which lives in a layer above the engine and
// is reached by name, as the engine's other asset users reach it.

#include <string>

#include "rt/Dynamic.h"

namespace nme::display {
class BitmapData;
}

namespace com::brimlet::debug {

// The name of the console's font: the asset "font/04B_03__.ttf", else the font named by
// Brim.defaultFont; null when neither loads (the platform's default face is used then).
rt::Dynamic consoleFontName();

// An image of the asset table; null when it is missing or unreadable. Errors the table raises pass on.
rt::Ref<nme::display::BitmapData> consoleImage(const std::string& id);

}  // namespace com::brimlet::debug
