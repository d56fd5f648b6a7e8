// The files the engine ships serve a game whose asset table does not list them: a Text in such a
// game is set in the engine's font without a word, and only the shipped ids reach the engine's
// folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "com/brimlet/EngineData.h"
#include "com/brimlet/graphics/Text.h"
#include "engine/graphics/GraphicsTestSupport.h"
#include "nme/text/Font.h"
#include "nme/text/TextFormat.h"

namespace {

namespace fs = std::filesystem;
using com::brimlet::EngineData;
using com::brimlet::graphics::Text;
using enginetest::Assets;
using enginetest::builtAssets;

std::string fontNameOf(const fs::path& file) { return rt::make<nme::text::Font>(file.string())->get_fontName(); }

class EngineDataTest : public gfxtest::BufferModeTest {};

TEST_F(EngineDataTest, EveryShippedFileLiesInTheEnginesFolder) {
    ASSERT_FALSE(EngineData::folder().empty());
    EXPECT_TRUE(fs::equivalent(EngineData::folder(), builtAssets())) << EngineData::folder();
    for (const auto& f : EngineData::files()) EXPECT_TRUE(fs::is_regular_file(EngineData::folder() / f.id)) << f.id;
}

// Rows: the table lists the font's id (with another file), or does not. Ids the engine does not
// ship never reach its folder, whatever lies there.
TEST_F(EngineDataTest, OnlyUnlistedShippedIdsReachTheEnginesCopies) {
    Assets::install({{"gfx/Doom.png", (builtAssets() / "gfx/Doom.png").string(), "image"}});
    EXPECT_EQ(EngineData::copyOf(EngineData::FONT), EngineData::folder() / EngineData::FONT);
    EXPECT_EQ(EngineData::copyOf(EngineData::CONSOLE_STEP), EngineData::folder() / EngineData::CONSOLE_STEP);
    for (const char* id : {"gfx/Doom.png", "gfx/Background.png", "font/LICENSE-Misaki.txt", "font/../gfx/Doom.png",
                           "/etc/passwd", ""})
        EXPECT_TRUE(EngineData::copyOf(id).empty()) << id;

    // Listed, the game's own file serves.
    Assets::install({{EngineData::FONT, (builtAssets() / "gfx/Doom.png").string(), "font"}});
    EXPECT_TRUE(EngineData::copyOf(EngineData::FONT).empty());
}

TEST_F(EngineDataTest, ATextInAGameThatListsNoFontIsSetInTheEnginesFont) {
    Assets::install({});
    gfxtest::TraceCapture trace;
    auto t = rt::make<Text>("Score 12");
    const auto format = gfxtest::fieldOf<nme::text::TextFormat>(t, "_format");
    ASSERT_TRUE(format);
    const std::string engineFont = fontNameOf(builtAssets() / EngineData::FONT);
    ASSERT_FALSE(engineFont.empty());
    EXPECT_EQ(format->font, rt::Dynamic(engineFont));
    EXPECT_EQ(t->set_font(EngineData::FONT), rt::Dynamic(engineFont));
    // A font the engine does not ship is still the table's business: reported, and the default face.
    EXPECT_TRUE(t->set_font("font/other.ttf").isNull());
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(trace.lines[0], "[nme.Assets] There is no Font asset with an ID of \"font/other.ttf\"");
}

}  // namespace
