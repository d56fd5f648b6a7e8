#pragma once

#include "Surface.h"

namespace assetgen {

// Side of the square background tile.
constexpr int kBackgroundTile = 128;

// Paints the background pattern over the whole target. The pattern repeats every kBackgroundTile
// pixels on both axes from the target's origin, so a kBackgroundTile-square target is a tile that
// wraps without a seam. It is a neutral grey: the game tints it with a changing colour.
void paintBackground(Surface& target);

// The player's ship, 15 x 16, pointing up, on a transparent background.
void paintCursor(Surface& target);

// The falling bar, 100 x 8, fully opaque so that it looks exactly as large as its hitbox.
void paintDoom(Surface& target);

}  // namespace assetgen
