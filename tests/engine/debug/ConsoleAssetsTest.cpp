// The console's own images and font come with the engine: a game whose asset table does not list
// them still gets them, and a game that lists them gets its own files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/brimlet/EngineData.h"
#include "com/brimlet/debug/ConsoleAssets.h"
#include "engine/EngineTestSupport.h"
#include "engine/TestAssetTable.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/Bitmap.h"
#include "nme/text/Font.h"
#include "rt/Trace.h"

namespace fs = std::filesystem;
using com::brimlet::Brim;
using com::brimlet::EngineData;
using com::brimlet::debug::consoleFontName;
using enginetest::Assets;
using enginetest::builtAssets;
using nme::display::BitmapData;

namespace {

struct ImageOf {
    const char* field;  // the console's Bitmap
    const char* id;
};
const ImageOf kImages[] = {{"_bmpLogo", "gfx/debug/console_logo.png"},   {"_butDebug", "gfx/debug/console_debug.png"},
                           {"_butOutput", "gfx/debug/console_output.png"}, {"_butPlay", "gfx/debug/console_play.png"},
                           {"_butPause", "gfx/debug/console_pause.png"},   {"_butStep", "gfx/debug/console_step.png"}};

struct TableCase {
    const char* name;
    bool listsLogo;  // the table lists the logo's id, with the bars' image as its file
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class ConsoleAssets : public testing::TestWithParam<TableCase> {};

bool sameImage(const rt::Ref<BitmapData>& a, const rt::Ref<BitmapData>& b) {
    if (!a || !b || a->get_width() != b->get_width() || a->get_height() != b->get_height()) return false;
    for (int y = 0; y < a->get_height(); ++y)
        for (int x = 0; x < a->get_width(); ++x)
            if (a->getPixel32(x, y) != b->getPixel32(x, y)) return false;
    return true;
}

TEST_P(ConsoleAssets, AGameThatDoesNotListThemGetsTheEnginesCopies) {
    const fs::path doom = builtAssets() / "gfx/Doom.png";
    std::vector<Assets::Entry> rows{{"gfx/Doom.png", doom.string(), "image"}};
    if (GetParam().listsLogo) rows.push_back({"gfx/debug/console_logo.png", doom.string(), "image"});

    enginetest::resetBrim();
    nme::backend::HeadlessApp app(640, 480);
    enginetest::TestAssetTable table(rows);
    std::vector<std::string> traced;
    auto previous =
        rt::setTraceFunction([&](const rt::Dynamic& v, const rt::PosInfo&) { traced.push_back(v.toString()); });
    rt::Ref<com::brimlet::Engine> engine;
    enginetest::createWindow(640, 480, [&] { engine = rt::make<com::brimlet::Engine>(640, 480, 60.0, true); });
    auto console = Brim::get_console();
    console->enable();
    rt::setTraceFunction(previous);

    // In the build, the engine's copies are the build's assets.
    ASSERT_FALSE(EngineData::folder().empty());
    EXPECT_TRUE(fs::equivalent(EngineData::folder(), builtAssets())) << EngineData::folder();
    ASSERT_TRUE(rt::getField(console, "_enabled").asBool());
    for (const ImageOf& image : kImages) {
        SCOPED_TRACE(image.id);
        auto bitmap = rt::getField(console, image.field).as<nme::display::Bitmap>();
        ASSERT_TRUE(bitmap);
        const bool own = GetParam().listsLogo && std::string(image.field) == "_bmpLogo";
        const fs::path file = own ? doom : builtAssets() / image.id;
        EXPECT_TRUE(sameImage(bitmap->get_bitmapData(), BitmapData::load(file.string())));
    }
    // The console's texts are set in the engine's font, not the platform's default face.
    const std::string font = rt::make<nme::text::Font>((builtAssets() / "font/04B_03__.ttf").string())->get_fontName();
    ASSERT_FALSE(font.empty());
    EXPECT_EQ(consoleFontName(), rt::Dynamic(font));
    EXPECT_TRUE(traced.empty()) << traced.front();
}

INSTANTIATE_TEST_SUITE_P(Tables, ConsoleAssets,
                         testing::Values(TableCase{"NoneListed", false}, TableCase{"TheGamesOwnRowWins", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
