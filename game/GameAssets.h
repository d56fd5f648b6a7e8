#pragma once
// The game's asset table: the assets of the game and of the engine's debug console, in the order
// the table is filled. Every id is its own file path, relative to the folder that holds the asset
// folders.

#include <filesystem>
#include <vector>

#include "nme/installer/Assets.h"

// The table as listed: each file at its id, so relative to the working directory.
const std::vector<nme::installer::Assets::Entry>& gameAssets();

// Where the game looks for its asset folders, in order: the working directory, then beside the
// program: the build's assets folder and the installed share folder.
std::vector<std::filesystem::path> gameAssetFolders();

// The table over the first of `folders` whose asset folders (gfx, sfx, font) each hold one of the
// table's files at least; folders of those names without the files are passed over. Files in the
// working directory keep their ids as paths; elsewhere they are named in full. When none holds
// them, raises the runtime's error naming the folders looked in. A file missing from the chosen
// folder is left for its loader to report.
std::vector<nme::installer::Assets::Entry> gameAssetsFrom(const std::vector<std::filesystem::path>& folders);
