#pragma once

namespace nme::display {

// NO_SCALE: the stage is as large as the window. SHOW_ALL: the stage keeps the size the
// application asked for and is shown scaled to fit the window, aspect kept.
enum class StageScaleMode { SHOW_ALL, NO_SCALE, NO_BORDER, EXACT_FIT };

}  // namespace nme::display
