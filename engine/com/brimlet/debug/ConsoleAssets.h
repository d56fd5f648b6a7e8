#pragma once
// The font every text of the console is set in.

#include "rt/Dynamic.h"

namespace com::brimlet::debug {

// The name of the asset "font/04B_03__.ttf", else of the font named by Brim.defaultFont; null when
// neither loads (the platform's default face is used then).
rt::Dynamic consoleFontName();

}  // namespace com::brimlet::debug
