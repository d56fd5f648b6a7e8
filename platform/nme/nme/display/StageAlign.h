/*
 * The eight edges and corners a stage can align to; Stage defaults to TOP_LEFT.
 */
#pragma once

namespace nme::display {

enum class StageAlign { TOP, BOTTOM, LEFT, RIGHT, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };

}  // namespace nme::display
