#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct FontSource {
    std::filesystem::path font;     // the TTF installed as "font/04B_03__.ttf"
    std::filesystem::path licence;  // travels with it as "font/LICENSE-Misaki.txt"
};

// Every file the generator writes, by asset id.
std::vector<std::string> assetIds();

// Writes the whole asset tree below `root`, creating folders as needed. Raises AssetError on the
// first file that cannot be made or written.
void generateAssets(const std::filesystem::path& root, const FontSource& font);

}  // namespace assetgen
