#pragma once
// The game's asset table: the assets of the game and of the engine's debug console, in the order
// the table is filled. Every id is its own file path, relative to the working directory.

#include <vector>

#include "nme/installer/Assets.h"

const std::vector<nme::installer::Assets::Entry>& gameAssets();
