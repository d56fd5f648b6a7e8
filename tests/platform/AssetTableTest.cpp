#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/installer/Assets.h"
#include "nme/io/LoadFailure.h"
#include "nme/media/Sound.h"
#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"
#include "rt/Trace.h"

namespace fs = std::filesystem;
using nme::installer::Assets;

namespace {

// A table of the test's own: ids that are not their paths, kinds in any case, a text row, over the
// built assets and a file of the test's.
class AssetTableTest : public testing::Test {
protected:
    void SetUp() override {
        const char* built = std::getenv("QUORVEX_ASSETS");
        ASSERT_NE(built, nullptr) << "QUORVEX_ASSETS is not set";
        picture = (fs::path(built) / "gfx/Cursor.png").string();
        beep = (fs::path(built) / "sfx/dead.wav").string();
        dir = fs::temp_directory_path() / ("nme-assets-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        notes = (dir / "notes.txt").string();
        std::ofstream(notes, std::ios::binary) << "caf\xC3\xA9";
        rt::resetStatics();
        previousTrace = rt::setTraceFunction([this](const rt::Dynamic& v, const rt::PosInfo&) {
            traced.push_back(v.toString());
        });
    }
    void TearDown() override {
        rt::setTraceFunction(previousTrace);
        Assets::install({});
        fs::remove_all(dir);
    }

    std::vector<Assets::Entry> ownTable() const {
        return {{"picture", picture, "Image"}, {"beep", beep, "MUSIC"}, {"notes", notes, "text"}};
    }

    std::string picture, beep, notes;
    fs::path dir;
    rt::TraceFunction previousTrace;
    std::vector<std::string> traced;
};

TEST_F(AssetTableTest, RowsLoadTheirFilesByKind) {
    Assets::install(ownTable());
    EXPECT_FALSE(Assets::initialized);  // filled on the first lookup

    auto bitmap = Assets::getBitmapData("picture");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->get_width(), 15);
    EXPECT_EQ(bitmap->get_height(), 16);
    EXPECT_TRUE(Assets::initialized);
    EXPECT_EQ(Assets::getResourceName("picture"), rt::Dynamic(picture));
    EXPECT_EQ(Assets::resourceTypes["beep"], "MUSIC");

    // "music" is a sound, loaded as streamed music; kinds compare in lower case.
    auto sound = Assets::getSound("beep");
    ASSERT_TRUE(sound);
    EXPECT_GT(sound->get_length(), 0);
    EXPECT_EQ(Assets::getText("notes"), rt::Dynamic("caf\xC3\xA9"));
    EXPECT_TRUE(traced.empty());

    // A row of another kind is bytes and text only.
    EXPECT_FALSE(Assets::getBitmapData("notes"));
    EXPECT_FALSE(Assets::getSound("notes"));
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "[nme.Assets] There is no BitmapData asset with an ID of \"notes\"",
                          "[nme.Assets] There is no Sound asset with an ID of \"notes\"",
                      }));

    // The class keeps its registered name in the platform, and its lookups by name.
    const rt::ClassInfo* cls = rt::findClass("nme.installer.Assets");
    ASSERT_TRUE(cls);
    EXPECT_EQ(rt::callStatic(*cls, "getBitmapData", {"picture"}), rt::Dynamic(bitmap));
}

// No lookup answers from an earlier table: its ids, its cache and its fill are gone.
TEST_F(AssetTableTest, InstallingStartsOver) {
    Assets::install(ownTable());
    auto first = Assets::getBitmapData("picture");
    ASSERT_TRUE(first);

    Assets::install({{"other", picture, "image"}});
    EXPECT_FALSE(Assets::initialized);
    EXPECT_TRUE(Assets::cachedBitmapData.empty());
    EXPECT_FALSE(Assets::getBitmapData("picture"));
    EXPECT_TRUE(Assets::getResourceName("notes").isNull());
    EXPECT_TRUE(Assets::getBitmapData("other"));
    ASSERT_EQ(traced.size(), 1u);

    Assets::install(ownTable());
    auto again = Assets::getBitmapData("picture");
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
}

// With no table every id is unlisted: each lookup reports it and gives null.
TEST_F(AssetTableTest, EmptyTableListsNothing) {
    Assets::install({});
    EXPECT_FALSE(Assets::getBitmapData(picture));
    EXPECT_FALSE(Assets::getFont("font/04B_03__.ttf"));
    EXPECT_FALSE(Assets::getSound(beep));
    EXPECT_TRUE(Assets::getText(notes).isNull());
    EXPECT_EQ(traced.size(), 4u);
    EXPECT_TRUE(Assets::resourceNames.empty());
}

}  // namespace
