#pragma once
// The engine tests' own asset table: the engine loads every asset by id through the platform's
// table, and a program installs its own; these tests install a small one over the built assets.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "nme/installer/Assets.h"

namespace enginetest {

using nme::installer::Assets;

// The folder the build writes the generated assets to, compiled in, so the tests find it from
// any working directory and without the test runner's environment.
inline std::filesystem::path builtAssets() { return QUORVEX_TEST_ASSETS; }

// The images and the font the graphics tests draw with, each id naming its file in the built
// assets' folder.
inline std::vector<Assets::Entry> imagesAndFont() {
    std::vector<Assets::Entry> rows;
    for (auto [id, kind] : {std::pair{"gfx/Background.png", "image"}, std::pair{"gfx/Cursor.png", "image"},
                            std::pair{"gfx/Doom.png", "image"}, std::pair{"font/04B_03__.ttf", "font"}})
        rows.push_back({id, (builtAssets() / id).string(), kind});
    return rows;
}

// `rows` are the asset table for the fixture's lifetime; then an empty one, so no test sees the
// assets of another. One at a time: a second would empty the table when the first ends.
class TestAssetTable {
public:
    explicit TestAssetTable(std::vector<Assets::Entry> rows = imagesAndFont()) : _rows(std::move(rows)) {
        Assets::install(_rows);
    }
    ~TestAssetTable() { Assets::install({}); }
    TestAssetTable(const TestAssetTable&) = delete;
    TestAssetTable& operator=(const TestAssetTable&) = delete;

    // Lists one more row; the table starts over.
    void add(Assets::Entry row) {
        _rows.push_back(std::move(row));
        Assets::install(_rows);
    }

private:
    std::vector<Assets::Entry> _rows;
};

}  // namespace enginetest
