/*
 * Four rendering quality levels, lowest first; Stage starts at HIGH.
 */
#pragma once

namespace nme::display {

enum class StageQuality { LOW, MEDIUM, HIGH, BEST };

}  // namespace nme::display
