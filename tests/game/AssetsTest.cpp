/*
 * Tests the game's asset table installed into nme::installer::Assets and the lookups over it:
 * bitmaps, sounds, fonts, bytes and text. It also tests ApplicationMain::getAsset and
 * Brim::getBitmap, which sit on top of those lookups. The fixture resets statics, moves into the
 * assets folder named by the environment, installs the table, and swaps in a trace function that
 * records each message with its position. Misses return null and trace one line. Bitmaps are
 * cached by id unless the cache flag is false, while sounds and fonts are made anew on every call.
 * TearDown restores the trace function and the working directory, so later tests start where they
 * expect.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ApplicationMain.h"
#include "GameAssets.h"
#include "GameHarness.h"
#include "com/brimlet/Brim.h"
#include "nme/display/BitmapData.h"
#include "nme/installer/Assets.h"
#include "nme/io/LoadFailure.h"
#include "nme/media/Sound.h"
#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"
#include "rt/Trace.h"

namespace fs = std::filesystem;
using nme::installer::Assets;

namespace {

// One captured trace call: its text and the position it was reported from.
struct Traced {
    std::string message;
    rt::PosInfo pos;
};

// The game's table in the assets' folder, as the game runs, with the trace captured and the caches
// empty.
class AssetsTest : public testing::Test {
protected:
    void SetUp() override {
        rt::resetStatics();
        // The folder must be given by the environment; without it every test fails at once.
        const char* dir = std::getenv("QUORVEX_ASSETS");
        ASSERT_NE(dir, nullptr) << "QUORVEX_ASSETS is not set";
        assets = dir;
        previousDir = fs::current_path();
        // Ids in the table are relative paths resolved against the working directory.
        fs::current_path(assets);
        Assets::install(gameAssets());
        // The previous function is kept so that TearDown, and the test of the default output, can
        // put it back.
        previousTrace = rt::setTraceFunction([this](const rt::Dynamic& v, const rt::PosInfo& pos) {
            traced.push_back({v.toString(), pos});
        });
    }
    void TearDown() override {
        rt::setTraceFunction(previousTrace);
        fs::current_path(previousDir);
    }

    // Reads the whole file in binary mode, so no byte is altered.
    static std::string fileText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // previousDir is restored in TearDown, even for tests that move to another folder.
    fs::path assets, previousDir;
    rt::TraceFunction previousTrace;
    std::vector<Traced> traced;
};

TEST_F(AssetsTest, TableHoldsThirteenIdsThatAreTheirPaths) {
    // Explicit initialize, after which the table must be read.
    Assets::initialize();
    ASSERT_TRUE(Assets::initialized);
    EXPECT_EQ(Assets::resourceNames.size(), 13u);
    // Each id equals its path relative to the assets folder, and that file exists.
    for (const auto& [id, path] : Assets::resourceNames) {
        EXPECT_EQ(id, path);
        EXPECT_TRUE(fs::exists(assets / path)) << path;
    }
    EXPECT_EQ(Assets::resourceTypes["font/04B_03__.ttf"], "font");
    EXPECT_EQ(Assets::resourceTypes["sfx/Trance.wav"], "sound");
    EXPECT_EQ(Assets::resourceTypes["gfx/preloader/brimlet.png"], "image");
    // No asset libraries are registered, so every id with a colon fails as an unknown library.
    EXPECT_TRUE(Assets::libraryTypes.empty());
    EXPECT_EQ(Assets::getResourceName("gfx/Cursor.png"), rt::Dynamic("gfx/Cursor.png"));
    // An unknown id gives null rather than an error.
    EXPECT_TRUE(Assets::getResourceName("gfx/Nothing.png").isNull());
    EXPECT_TRUE(traced.empty());
}

TEST_F(AssetsTest, BitmapCache) {
    auto a = Assets::getBitmapData("gfx/Doom.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->get_width(), 100);
    EXPECT_EQ(a->get_height(), 8);
    // The cache returns the same object for the same id.
    EXPECT_EQ(Assets::getBitmapData("gfx/Doom.png"), a);

    // Without the cache: a new bitmap every time, and the cache keeps the first.
    auto b = Assets::getBitmapData("gfx/Doom.png", false);
    auto c = Assets::getBitmapData("gfx/Doom.png", false);
    ASSERT_TRUE(b && c);
    EXPECT_NE(b, a);
    EXPECT_NE(c, b);
    // Uncached loads never replace the cached first load.
    EXPECT_EQ(Assets::cachedBitmapData.size(), 1u);
    EXPECT_EQ(Assets::cachedBitmapData["gfx/Doom.png"], a);
    EXPECT_EQ(Assets::getBitmapData("gfx/Doom.png"), a);

    auto cursor = Assets::getBitmapData("gfx/Cursor.png");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->get_width(), 15);
    EXPECT_EQ(cursor->get_height(), 16);
    EXPECT_TRUE(traced.empty());
}

// One miss: its label, the expected trace text, and the call site's line and method.
struct MissCase {
    const char* name;
    std::string message;
    int line;
    const char* method;
};

// Every miss: null and one trace line with the lookup's own call site.
TEST_F(AssetsTest, MissesAreReportedAndNull) {
    const std::string p = "[nme.Assets] ";
    const auto absolute = (assets / "gfx/Doom.png").string();
    // Ids are matched literally: relative paths outside the table and absolute paths fail, and ids
    // with a colon are taken as library:symbol.
    const MissCase cases[] = {
        {"listed id of another kind", p + "There is no BitmapData asset with an ID of \"sfx/dead.wav\"", 149, "getBitmapData"},
        {"unlisted id", p + "There is no BitmapData asset with an ID of \"gfx/Nothing.png\"", 149, "getBitmapData"},
        {"library and symbol", p + "There is no asset library named \"lib\"", 143, "getBitmapData"},
        {"two colons", p + "There is no asset library named \"a\"", 143, "getBitmapData"},
        {"path outside the table", p + "There is no BitmapData asset with an ID of \"../assets/gfx/Doom.png\"", 149, "getBitmapData"},
        {"absolute path", p + "There is no BitmapData asset with an ID of \"" + absolute + "\"", 149, "getBitmapData"},
        {"font of an image", p + "There is no Font asset with an ID of \"gfx/Doom.png\"", 187, "getFont"},
        {"sound of an image", p + "There is no Sound asset with an ID of \"gfx/Cursor.png\"", 275, "getSound"},
        {"bytes of an unlisted id", p + "There is no String or ByteArray asset with an ID of \"x.txt\"", 168, "getBytes"},
        {"text of an unlisted id", p + "There is no String or ByteArray asset with an ID of \"y.txt\"", 168, "getBytes"},
        {"movie clip", p + "There is no asset library named \"lib\"", 239, "getMovieClip"},
    };
    // One call per case, in the same order, each returning true when its result is null.
    const std::vector<std::function<bool()>> calls = {
        [] { return !Assets::getBitmapData("sfx/dead.wav"); },
        [] { return !Assets::getBitmapData("gfx/Nothing.png"); },
        [] { return !Assets::getBitmapData("lib:sym"); },
        [] { return !Assets::getBitmapData("a:b:c", false); },
        [] { return !Assets::getBitmapData("../assets/gfx/Doom.png"); },
        [absolute] { return !Assets::getBitmapData(absolute); },
        [] { return !Assets::getFont("gfx/Doom.png"); },
        [] { return !Assets::getSound("gfx/Cursor.png"); },
        [] { return !Assets::getBytes("x.txt"); },
        [] { return Assets::getText("y.txt").isNull(); },
        [] { return Assets::getMovieClip("lib:clip").isNull(); },
    };
    // Keeps the cases and the calls aligned.
    ASSERT_EQ(std::size(cases), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto& c = cases[i];
        // Cleared before each case, so the single line checked comes from this call.
        traced.clear();
        EXPECT_TRUE(calls[i]()) << c.name;
        ASSERT_EQ(traced.size(), 1u) << c.name;
        EXPECT_EQ(traced[0].message, c.message) << c.name;
        EXPECT_EQ(traced[0].pos.fileName, "Assets") << c.name;
        EXPECT_EQ(traced[0].pos.lineNumber, c.line) << c.name;
        EXPECT_EQ(traced[0].pos.className, "nme.installer.Assets") << c.name;
        EXPECT_EQ(traced[0].pos.methodName, c.method) << c.name;
    }
    // No table miss is stored in the bitmap cache.
    EXPECT_TRUE(Assets::cachedBitmapData.empty());
}

TEST_F(AssetsTest, DefaultTraceLineShowsFileAndLine) {
    // Restores the default trace output, which prints file:line: message to stdout.
    rt::setTraceFunction(previousTrace);
    testing::internal::CaptureStdout();
    Assets::getBitmapData("sfx/dead.wav");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Assets:149: [nme.Assets] There is no BitmapData asset with an ID of \"sfx/dead.wav\"\n");
}

TEST_F(AssetsTest, SoundsAreNewOnEveryCall) {
    auto a = Assets::getSound("sfx/Trance.wav");
    auto b = Assets::getSound("sfx/Trance.wav");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NEAR(a->get_length(), 16000, 1);
    // Each Sound lookup builds a new object.
    auto dead = Assets::getSound("sfx/dead.wav");
    ASSERT_TRUE(dead);
    EXPECT_GT(dead->get_length(), 0);
    EXPECT_TRUE(traced.empty());
}

TEST_F(AssetsTest, FontIsNewOnEveryCall) {
    auto a = Assets::getFont("font/04B_03__.ttf");
    auto b = Assets::getFont("font/04B_03__.ttf");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->get_fontName().empty());
    EXPECT_EQ(a->get_fontName(), b->get_fontName());
}

// Bytes and text take any listed id, whatever its kind.
TEST_F(AssetsTest, BytesAndTextOfAnyListedId) {
    // Read independently, so its size can be compared with the bytes Assets returns.
    const std::string raw = fileText(assets / "gfx/Cursor.png");
    auto bytes = Assets::getBytes("gfx/Cursor.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::size_t(bytes->get_length()), raw.size());

    auto text = Assets::getText("gfx/Cursor.png");
    ASSERT_TRUE(text.isString());
    // The PNG signature's first byte is not UTF-8: it reads as a replacement character.
    EXPECT_EQ(text.asString().substr(0, 8), "\xEF\xBF\xBDPNG\r\n");
    EXPECT_TRUE(traced.empty());
}

// A listed file that is missing or corrupt loads as null, and with the cache that null stays.
// Each such file is named once in a trace line with the reason, however often it is asked for.
TEST_F(AssetsTest, MissingAndCorruptFiles) {
    // A per-process temp folder that at first holds only a fake Cursor.png; Doom.png is absent.
    const fs::path dir = fs::temp_directory_path() / ("assets-test-" + std::to_string(::getpid()));
    fs::create_directories(dir / "gfx");
    fs::current_path(dir);
    // Starts like a PNG and then holds plain text, so it loads as "not a PNG file".
    std::ofstream(dir / "gfx/Cursor.png", std::ios::binary) << "\x89PNG\r\n\x1a\n-not-really";

    EXPECT_FALSE(Assets::getBitmapData("gfx/Doom.png"));
    EXPECT_FALSE(Assets::getBitmapData("gfx/Cursor.png"));
    // Both failures are cached as null entries.
    EXPECT_EQ(Assets::cachedBitmapData.size(), 2u);

    fs::copy_file(assets / "gfx/Doom.png", dir / "gfx/Doom.png");
    // Copying the file in later does not help the cached id, whose null stays. An uncached load
    // now succeeds.
    EXPECT_FALSE(Assets::getBitmapData("gfx/Doom.png"));
    EXPECT_TRUE(Assets::getBitmapData("gfx/Doom.png", false));

    // Repeated three times to show that each failing file is traced only once.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Assets::getBitmapData("gfx/Cursor.png", false));
        auto sound = Assets::getSound("sfx/dead.wav");
        ASSERT_TRUE(sound);
        // A missing sound still yields an object, with zero length and a play that returns false.
        EXPECT_EQ(sound->get_length(), 0);
        EXPECT_FALSE(sound->play());
        auto font = Assets::getFont("font/04B_03__.ttf");
        ASSERT_TRUE(font);
        // A missing font yields an object with an empty name.
        EXPECT_EQ(font->get_fontName(), "");
    }
    // Null, and it adds no trace line, as the message list below shows.
    EXPECT_FALSE(Assets::getBytes("sfx/Trance.wav"));

    std::vector<std::string> messages;
    for (const auto& t : traced) messages.push_back(t.message);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Cannot load image \"gfx/Doom.png\": No such file or directory",
                            "Cannot load image \"gfx/Cursor.png\": not a PNG file",
                            "Cannot load sound \"sfx/dead.wav\": No such file or directory",
                            "Cannot load font \"font/04B_03__.ttf\": No such file or directory",
                        }));

    // Back to the assets folder before removing the temp one, so the working directory never
    // points at a deleted folder.
    fs::current_path(assets);
    fs::remove_all(dir);
}

TEST_F(AssetsTest, ReachableByName) {
    const auto& cls = *rt::findClass("nme.installer.Assets");
    // With one argument the cache flag takes its default.
    auto a = rt::callStatic(cls, "getBitmapData", {"gfx/Doom.png"});
    EXPECT_TRUE(a.is<nme::display::BitmapData>());
    // A null cache argument behaves like the default and returns the cached bitmap.
    EXPECT_EQ(rt::callStatic(cls, "getBitmapData", {"gfx/Doom.png", nullptr}), a);
    // false bypasses the cache and yields a new bitmap.
    EXPECT_NE(rt::callStatic(cls, "getBitmapData", {"gfx/Doom.png", false}), a);
    EXPECT_TRUE(rt::callStatic(cls, "getSound", {"sfx/dead.wav"}).is<nme::media::Sound>());
    EXPECT_EQ(rt::callStatic(cls, "getResourceName", {"sfx/dead.wav"}), rt::Dynamic("sfx/dead.wav"));
    EXPECT_EQ(rt::getStatic(cls, "initialized"), rt::Dynamic(true));
}

TEST_F(AssetsTest, GetAssetByKind) {
    Assets::initialize();
    // Covers every listed id according to its kind.
    for (const auto& [id, kind] : Assets::resourceTypes) {
        auto a = ApplicationMain::getAsset(id);
        auto b = ApplicationMain::getAsset(id);
        if (kind == "image") {
            EXPECT_TRUE(a.is<nme::display::BitmapData>()) << id;
            EXPECT_EQ(a, b) << id;  // through the bitmap cache
        } else if (kind == "font") {
            EXPECT_TRUE(a.is<nme::text::Font>()) << id;
        } else {
            EXPECT_TRUE(a.is<nme::media::Sound>()) << id;
            EXPECT_TRUE(b.is<nme::media::Sound>()) << id;
            EXPECT_NE(a, b) << id;  // a new Sound every call
        }
    }
    auto preloader = ApplicationMain::getAsset("gfx/preloader/brimlet.png").as<nme::display::BitmapData>();
    ASSERT_TRUE(preloader);
    EXPECT_GT(preloader->get_width(), 0);
    // Ids outside the table give null without a trace line.
    for (const char* id : {"gfx/Nothing.png", "lib:sym", "", "../assets/gfx/Doom.png"})
        EXPECT_TRUE(ApplicationMain::getAsset(id).isNull()) << id;
    // Also callable by name.
    EXPECT_TRUE(rt::callStatic(*rt::findClass("ApplicationMain"), "getAsset", {"sfx/dead.wav"}).is<nme::media::Sound>());
    EXPECT_TRUE(traced.empty());
}

// The engine's bitmap cache over the table: hits are kept, misses are looked up again each time.
TEST_F(AssetsTest, BrimGetBitmap) {
    using com::brimlet::Brim;
    // The first call goes through Assets and fills both its cache and the engine's.
    auto doom = Brim::getBitmap("gfx/Doom.png");
    ASSERT_TRUE(doom);
    EXPECT_EQ(Brim::getBitmap("gfx/Doom.png"), doom);
    EXPECT_EQ(Assets::cachedBitmapData["gfx/Doom.png"], doom);
    // Clearing the Assets cache does not matter, because Brim keeps its own map.
    Assets::cachedBitmapData.clear();
    EXPECT_EQ(Brim::getBitmap("gfx/Doom.png"), doom);  // from the engine's own cache

    // Two misses give two trace lines, because a null is never stored in Brim's map.
    EXPECT_FALSE(Brim::getBitmap("gfx/Nothing.png"));
    EXPECT_FALSE(Brim::getBitmap("gfx/Nothing.png"));
    EXPECT_FALSE(rt::getStatic(Brim::staticClass(), "_bitmap").as<rt::DynamicObject>()->has("gfx/Nothing.png"));
    EXPECT_EQ(traced.size(), 2u);

    // Any value names an asset by its text form.
    traced.clear();
    // A number is converted to the text "5" and looked up.
    EXPECT_FALSE(Brim::getBitmap(rt::Dynamic(5)));
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].message, "[nme.Assets] There is no BitmapData asset with an ID of \"5\"");
    EXPECT_EQ(rt::callStatic(Brim::staticClass(), "getBitmap", {"gfx/Doom.png"}), rt::Dynamic(doom));
}

}  // namespace
