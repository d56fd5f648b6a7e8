// Where the game finds its asset folders: the working directory first, then beside the program;
// the high-score file stays in the working directory whichever folder serves the assets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameAssets.h"
#include "GameHarness.h"
#include "GameScene.h"
#include "nme/installer/Assets.h"
#include "rt/Error.h"

namespace fs = std::filesystem;
using gametest::Game;
using gametest::WorkDir;
using nme::installer::Assets;

namespace {

struct FolderCase {
    const char* name;
    const char* workingDir;             // under the fixture's root
    std::vector<const char*> folders;   // looked in, in this order (under the root)
    const char* chosen;                 // the folder whose files the table names; null: none is found
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Under a scratch root: "empty" holds nothing, "hollow" every asset folder but no file in them,
// "partial" the files of gfx and font only, "full" and "other" a file in each asset folder (the
// files are looked for, not read: one listed file per folder is enough).
class GameAssetFolders : public testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-folders-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        root = tmpl;
        fs::create_directories(root / "empty");
        for (const char* f : {"gfx", "sfx", "font"}) fs::create_directories(root / "hollow" / f);
        auto put = [&](const char* folder, const char* id) {
            fs::create_directories((root / folder / id).parent_path());
            std::ofstream(root / folder / id) << "x";
        };
        for (const char* id : {"gfx/Doom.png", "font/04B_03__.ttf"}) put("partial", id);
        for (const char* folder : {"full", "other"})
            for (const char* id : {"gfx/Doom.png", "sfx/dead.wav", "font/04B_03__.ttf"}) put(folder, id);
        previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(root);
    }
    fs::path root, previous;
};

TEST_P(GameAssetFolders, TheFirstFolderHoldingThemServes) {
    const FolderCase& c = GetParam();
    fs::current_path(root / c.workingDir);
    std::vector<fs::path> folders;
    for (const char* f : c.folders) folders.push_back(root / f);

    if (!c.chosen) {
        try {
            gameAssetsFrom(folders);
            FAIL() << "no folder holds the assets, yet a table came back";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.text(), "Cannot find the game's assets (the folders gfx, font and sfx) in " +
                                    (root / "empty").string() + ", " + (root / "hollow").string() + ", " +
                                    (root / "partial").string() + " or " + (root / "other" / "none").string());
        }
        return;
    }
    const auto table = gameAssetsFrom(folders);
    ASSERT_EQ(table.size(), gameAssets().size());
    const bool here = std::string(c.chosen) == c.workingDir;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& listed = gameAssets()[i];
        EXPECT_EQ(table[i].id, listed.id);
        EXPECT_EQ(table[i].kind, listed.kind);
        // In the working directory the ids stay the paths, as listed.
        EXPECT_EQ(table[i].path, here ? listed.id : (root / c.chosen / listed.id).string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameAssetFolders,
    testing::Values(FolderCase{"WorkingDirectoryFirst", "full", {"full", "other"}, "full"},
                    FolderCase{"BesideTheProgramWhenTheWorkingDirectoryHasNone", "empty",
                               {"empty", "partial", "other"}, "other"},
                    FolderCase{"EmptyAssetFoldersInTheWorkingDirectoryArePassedOver", "hollow",
                               {"hollow", "other"}, "other"},
                    FolderCase{"NoneHoldsThemAll", "empty", {"empty", "hollow", "partial", "other/none"}, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

// Started from an empty folder, the game plays with the build's assets (the test program lies in
// the build beside them, as the game does) and saves its score where it was started.
TEST(GameStartedElsewhere, PlaysWithTheAssetsBesideItAndSavesTheScoreInTheWorkingDirectory) {
    const char* built = std::getenv("QUORVEX_ASSETS");
    ASSERT_NE(built, nullptr) << "QUORVEX_ASSETS is not set";
    const bool scoreInBuild = fs::exists(fs::path(built) / "highscore.txt");
    WorkDir dir(false);
    gametest::TraceLog trace;
    Game g;
    const std::string doom = Assets::getResourceName("gfx/Doom.png").toString();
    EXPECT_TRUE(fs::equivalent(doom, fs::path(built) / "gfx/Doom.png")) << doom;

    g.mouseTo(640.5);
    g.startRun();
    auto run = g.run();
    for (int k = 0; k < 4000 && run->playing; ++k) {
        run->scoreTime = 7;
        g.step();
    }
    ASSERT_FALSE(run->playing) << "no bar hit the cursor";
    EXPECT_EQ(dir.readScore(), "7");
    EXPECT_EQ(fs::exists(fs::path(built) / "highscore.txt"), scoreInBuild);
    EXPECT_EQ(trace.count("Cannot load"), 0) << "every asset loaded";
}

// A working directory with empty gfx, sfx and font folders is not taken for the assets: the game
// finds its files beside the program and loads every one of them.
TEST(GameStartedElsewhere, EmptyAssetFoldersInTheWorkingDirectoryDoNotHideTheAssets) {
    const char* built = std::getenv("QUORVEX_ASSETS");
    ASSERT_NE(built, nullptr) << "QUORVEX_ASSETS is not set";
    WorkDir dir(false);
    for (const char* f : {"gfx", "sfx", "font"}) fs::create_directory(dir.file(f));
    gametest::TraceLog trace;
    Game g;
    for (const char* id : {"gfx/Doom.png", "sfx/dead.wav", "font/04B_03__.ttf"}) {
        const std::string path = Assets::getResourceName(id).toString();
        EXPECT_TRUE(fs::equivalent(path, fs::path(built) / id)) << id << ": " << path;
    }
    g.step(5);
    EXPECT_EQ(trace.count("Cannot load"), 0) << "every asset loaded";
}

}  // namespace
