/*
 * Tests Atlas, AtlasRegion and TextureAtlas. Regions are tiles cut from an AtlasData sheet, and
 * drawing one appends a quad to its layer batch on that sheet. TextureAtlas reads an XML
 * description and defines one named region per child of the root element. It refuses a description
 * that breaks its limits or is not well-formed, with exactly one trace line and no sheet loaded.
 * Image and description ids resolve through a test asset table that SetUp creates before
 * resetBrim, and TearDown drops it before resetting again. Description files are written to the
 * temp directory, listed in the table and removed after loading; the largest one is loaded in a
 * memory-capped child process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GraphicsTestSupport.h"
#include "ChildProcess.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"
#include "com/brimlet/graphics/atlas/Layer.h"
#include "com/brimlet/graphics/atlas/TextureAtlas.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::atlas::Atlas;
using com::brimlet::graphics::atlas::AtlasData;
using com::brimlet::graphics::atlas::AtlasRegion;
using com::brimlet::graphics::atlas::TextureAtlas;
using nme::display::BitmapData;
using nme::geom::Rectangle;
namespace fs = std::filesystem;

class AtlasTest : public testing::Test {
protected:
    void SetUp() override {
        assets = std::make_unique<enginetest::TestAssetTable>();
        enginetest::resetBrim();
    }
    std::unique_ptr<enginetest::TestAssetTable> assets;

    void TearDown() override {
        assets.reset();
        enginetest::resetBrim();
    }

    // Copies the eleven values just before the batch's write index, which is the most recent quad.
    // It needs at least one quad on that layer, since the index must be 11 or more.
    static std::vector<double> lastQuad(const rt::Ref<AtlasData>& data, int layer) {
        const auto& l = *gfxtest::batchOf(data, layer);
        return std::vector<double>(l.data.begin() + (l.index - 11), l.data.begin() + l.index);
    }
};

TEST_F(AtlasTest, AtlasFollowsItsImage) {
    // Built from a Dynamic asset id. The width is read through the getter and the height as a
    // property by name.
    auto atlas = rt::make<Atlas>(rt::Dynamic("gfx/Doom.png"));
    EXPECT_EQ(atlas->get_width(), 100);
    EXPECT_EQ(rt::getProperty(atlas, "height"), rt::Dynamic(8));
    EXPECT_FALSE(Atlas::toggleLayerVisibility(5));
}

TEST_F(AtlasTest, EveryImageRegionAddsATileToTheSharedSheet) {
    // Each call adds a new tile, even for the same image, to the one pooled sheet; the two regions
    // share it, and its count rises to 2.
    auto a = Atlas::loadImageAsRegion("gfx/Cursor.png");
    auto b = Atlas::loadImageAsRegion("gfx/Cursor.png");
    EXPECT_EQ(a->parent, b->parent);
    EXPECT_EQ(a->tileIndex, 0);
    EXPECT_EQ(b->tileIndex, 1);
    EXPECT_EQ(rt::getField(a->parent, "_refCount"), rt::Dynamic(2));
    // toString prints the region's width and height, then its tile index.
    EXPECT_EQ(a->toString(), "[AtlasRegion 15, 16 0]");
}

TEST_F(AtlasTest, RegionDrawsItsQuadAndARotatedOneTurnsBackNinetyDegrees) {
    auto data = AtlasData::create(rt::make<BitmapData>(64, 64));
    auto region = data->createRegion(rt::make<Rectangle>(0, 0, 32, 32));
    // Called by name with three arguments: the scales, angle and four trailing values fall back to
    // defaults. The quad at (3, 4) on tile 0 then has a = d = 1 and b = c = 0.
    rt::callMethod(region, "draw", {3.0, 4.0, 2});  // defaults by name
    EXPECT_EQ(lastQuad(data, 2), (std::vector<double>{3, 4, 0, 1, 0, 0, 1, 1, 1, 1, 1}));

    region->rotated = true;
    // The rotated flag takes 90° off the angle. sin(−90°) = −1 gives b = −1 × 2 = −2 and c = 1 × 3
    // = 3, while a and d keep only cosine residue.
    region->draw(0, 0, 2, 2, 3);
    auto q = lastQuad(data, 2);
    EXPECT_NEAR(q[3], 0, 1e-15);
    EXPECT_EQ(q[4], -2);
    EXPECT_EQ(q[5], 3);
    EXPECT_NEAR(q[6], 0, 1e-15);
}

TEST_F(AtlasTest, ClipCutsInsideTheRegionInPlace) {
    auto data = AtlasData::create(rt::make<BitmapData>(128, 32));
    // The region sits at x 64, is 32 × 32 and is marked rotated. clip reads its argument in region
    // coordinates and cuts it to the region. For the first case: x 64 + 10 = 74, y 10, width
    // min(100, 32 − 10) = 22, height 22.
    auto region = data->createRegion(rt::make<Rectangle>(64, 0, 32, 32));
    region->rotated = true;
    struct Case {
        Rectangle in;
        Rectangle out;
    } cases[] = {
        {{10, 10, 100, 100}, {74, 10, 22, 22}},
        {{40, 0, 8, 8}, {104, 0, 0, 8}},  // starts past the right edge: width raised to 0
        {{0, 0, 32, 32}, {64, 0, 32, 32}},
    };
    // Tile 0 is the region itself, so each clip adds the next tile, starting at 1; the new region
    // is not rotated even though the source is.
    int tile = 1;
    for (auto& c : cases) {
        auto r = rt::make<Rectangle>(c.in.x, c.in.y, c.in.width, c.in.height);
        auto clipped = region->clip(r);
        EXPECT_EQ(r->toString(), c.out.toString());  // the argument now holds image coordinates
        EXPECT_EQ(clipped->rect->toString(), c.out.toString());
        EXPECT_EQ(clipped->tileIndex, tile++);
        EXPECT_FALSE(clipped->rotated);
        EXPECT_EQ(clipped->parent, data);
    }
}

TEST_F(AtlasTest, RegionKeepsItsOwnRectangleAndPrintsItsSize) {
    auto rect = rt::make<Rectangle>(0, 0, 0.5, 16);
    // Changing the caller's rectangle afterwards leaves the region at width 0.5, which also shows
    // that toString prints fractions.
    AtlasRegion region(nullptr, 0, rect);
    rect->width = 99;
    EXPECT_EQ(region.toString(), "[AtlasRegion 0.5, 16 0]");
    EXPECT_EQ(rt::Dynamic(rt::make<AtlasRegion>(nullptr, 3, rt::make<Rectangle>(0, 0, 32, 16))).toString(),
              "[AtlasRegion 32, 16 3]");
}

TEST_F(AtlasTest, ASizeOnlyRegionNeitherDrawsNorCuts) {
    // A region with no sheet draws nothing and creates no sheet. Its clip of (5, 5, 100, 100) is
    // still cut to the 20 × 10 size, giving 15 × 5 with no parent.
    auto region = rt::make<AtlasRegion>(nullptr, 0, rt::make<Rectangle>(0, 0, 20, 10));
    region->draw(1, 2, 10);
    EXPECT_EQ(gfxtest::sheetsInUse(), 0u);
    auto clipped = region->clip(rt::make<Rectangle>(5, 5, 100, 100));
    EXPECT_FALSE(clipped->parent);
    EXPECT_EQ(clipped->rect->toString(), Rectangle(5, 5, 15, 5).toString());
}

TEST_F(AtlasTest, RegionsByNameAndTheErrorForAnUnknownOne) {
    auto atlas = rt::make<TextureAtlas>(rt::Dynamic(rt::make<BitmapData>(64, 64)));
    // Redefining "a" replaces the name's entry, but both tiles stay on the sheet, so the tile
    // count is 2.
    auto first = atlas->defineRegion("a", rt::make<Rectangle>(0, 0, 8, 8));
    auto second = atlas->defineRegion("a", rt::make<Rectangle>(8, 0, 8, 8));
    EXPECT_EQ(atlas->getRegion("a"), second);
    EXPECT_EQ(first->tileIndex, 0);
    EXPECT_EQ(second->tileIndex, 1);
    auto sheet = gfxtest::fieldOf<AtlasData>(atlas, "_data");
    EXPECT_EQ(gfxtest::fieldOf<nme::display::Tilesheet>(sheet, "_tilesheet")->get_tileCount(), 2);
    // An unknown name throws rt::Error, and the test checks its exact text.
    try {
        atlas->getRegion("b");
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.text(), "Region has not be defined yet: b");
    }
}

TEST_F(AtlasTest, DescriptionDefinesRegionsInDocumentOrder) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<TextureAtlas imagePath="gfx/Background.png" width="128">
  <!-- a comment is skipped -->
  <sprite n="wall" x="0" y="0x10" w="32" h="16"/>
  <sprite n="same size" x="32" y=" -4"/>
  text is skipped
  <other n="turned" x="12.5" y="1" w="8" h="9" r="y"><nested n="ignored"/></other>
  <sprite n="upper" r="Y"/>
  <sprite n="word" r="yes"/>
</TextureAtlas>)";
    // Traced: "0x10" is read as 16 and " −4" as −4. "same size" has no w or h and takes the
    // previous 32 × 16. The element name does not matter, 12.5 becomes 12 and r="y" marks a region
    // rotated, while "Y" and "yes" do not. x and y fall back to 0, and w and h carry 8 × 9
    // forward.
    auto atlas = TextureAtlas::parseTexturePacker(xml, "fixture.xml");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->get_width(), 128);
    struct Expect {
        const char* name;
        Rectangle rect;
        int tile;
        bool rotated;
    } expected[] = {
        {"wall", {0, 16, 32, 16}, 0, false},
        {"same size", {32, -4, 32, 16}, 1, false},
        {"turned", {12, 1, 8, 9}, 2, true},
        {"upper", {0, 0, 8, 9}, 3, false},
        {"word", {0, 0, 8, 9}, 4, false},
    };
    // The count is exactly five: the comment, the text and the nested element inside "turned" add
    // no regions.
    EXPECT_EQ(enginetest::mapOf(atlas, "_regions")->names().size(), std::size(expected));
    for (const auto& e : expected) {
        auto r = atlas->getRegion(e.name);
        EXPECT_EQ(r->rect->toString(), e.rect.toString()) << e.name;
        EXPECT_EQ(r->tileIndex, e.tile) << e.name;
        EXPECT_EQ(r->rotated, e.rotated) << e.name;
    }
}

TEST_F(AtlasTest, FirstRegionWithoutASizeTakesTheScratchRectangles) {
    // The first region with no w and h takes its size from Brim::rect, here 5 × 6. It keeps x 1,
    // and y falls back to 0.
    Brim::rect->setTo(0, 0, 5, 6);
    auto atlas = TextureAtlas::parseTexturePacker(R"(<a imagePath="gfx/Doom.png"><b n="r" x="1"/></a>)", "f.xml");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->getRegion("r")->rect->toString(), Rectangle(1, 0, 5, 6).toString());
}

TEST_F(AtlasTest, BadOrHostileDescriptionsFailWithOneTraceLine) {
    // 40 nested elements, well past the nesting limit of 16.
    std::string deep = "<a imagePath=\"gfx/Doom.png\">";
    for (int i = 0; i < 40; ++i) deep += "<b n=\"x\">";
    for (int i = 0; i < 40; ++i) deep += "</b>";
    deep += "</a>";
    // Exactly MAX_DESCRIPTION_BYTES spaces plus the tags, so the document is over the byte cap.
    std::string huge = "<a imagePath=\"gfx/Doom.png\">" + std::string(TextureAtlas::MAX_DESCRIPTION_BYTES, ' ') + "</a>";
    // One element with 100,000 attributes, under the size cap: the parser took 41 s over it.
    std::string crowded = "<a imagePath=\"gfx/Doom.png\">\n<b n=\"r\"";
    for (int i = 0; i < 100000; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
    crowded += "/></a>";
    // The attribute case must stay under the byte cap, so that only the attribute cap can refuse
    // it.
    ASSERT_LT(crowded.size(), TextureAtlas::MAX_DESCRIPTION_BYTES);
    struct Case {
        const char* what;
        std::string xml;
        const char* message;
    } cases[] = {
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"
         "<a imagePath=\"gfx/Doom.png\"><b n=\"&xxe;\"/></a>",
         "document type declarations are not allowed"},
        {"entity expansion",
         "<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;&l;\">]><a imagePath=\"&l2;\"/>",
         "document type declarations are not allowed"},
        {"too deep", deep, "nested deeper than 16 elements"},
        {"too large", huge, "larger than 1048576 bytes"},
        {"too many attributes", crowded, "an element at line 2 has more than 64 attributes"},
        {"not well-formed", "<a imagePath=\"gfx/Doom.png\"><b n=\"x\"></a>", "not well-formed XML"},
        {"empty", "", "not well-formed XML"},
        {"no imagePath", "<a><b n=\"x\"/></a>", "the root element has no \"imagePath\""},
    };
    // Every case must give a null atlas and exactly one trace line, naming the file and containing
    // that case's message.
    for (const auto& c : cases) {
        gfxtest::TraceCapture trace;
        EXPECT_FALSE(TextureAtlas::parseTexturePacker(c.xml, "bad.xml")) << c.what;
        ASSERT_EQ(trace.lines.size(), 1u) << c.what;
        EXPECT_NE(trace.lines[0].find("Bad atlas description \"bad.xml\": "), std::string::npos) << trace.lines[0];
        EXPECT_NE(trace.lines[0].find(c.message), std::string::npos) << c.what << ": " << trace.lines[0];
    }
    EXPECT_EQ(gfxtest::sheetsInUse(), 0u);  // nothing was loaded for a refused file
}

TEST_F(AtlasTest, OnlyAStartTagsOwnAttributesCountTowardsTheCap) {
    std::string many;
    // A hundred attributes, well over the cap, each placed where it is not an element's own
    // attribute.
    for (int i = 0; i < 100; ++i) many += " f" + std::to_string(i) + "=\"\"";
    auto attributes = [](int count) {
        std::string out;
        // Each value holds "/>", and the note below holds " >", so an element's attributes must be
        // counted by parsing the start tag. The root gets cap − 1 of them plus imagePath, exactly
        // 64.
        for (int i = 0; i < count; ++i) out += " k" + std::to_string(i) + "='/>' ";
        return out;
    };
    // Look-alikes in comments, CDATA, instructions, text and values; an element at the cap.
    const std::string text = "<?xml version=\"1.0\"?><?pi" + many + "?><!--<c" + many + "/>-->" +
                             "<a imagePath=\"gfx/Doom.png\"" + attributes(TextureAtlas::MAX_DESCRIPTION_ATTRIBUTES - 1) +
                             "><![CDATA[<c" + many + ">]]>text" + many + "<b n=\"r\" w=\"2\" h=\"3\" note='c" + many +
                             " >'/></a>";
    gfxtest::TraceCapture trace;
    auto atlas = TextureAtlas::parseTexturePacker(text, "f.xml");
    ASSERT_TRUE(atlas) << (trace.lines.empty() ? "" : trace.lines[0]);
    EXPECT_EQ(atlas->getRegion("r")->rect->toString(), Rectangle(0, 0, 2, 3).toString());

    const std::string over = "<a imagePath=\"gfx/Doom.png\"" + attributes(TextureAtlas::MAX_DESCRIPTION_ATTRIBUTES) + "/>";
    EXPECT_FALSE(TextureAtlas::parseTexturePacker(over, "f.xml"));
    ASSERT_FALSE(trace.lines.empty());
    EXPECT_NE(trace.lines.back().find("an element at line 1 has more than 64 attributes"), std::string::npos)
        << trace.lines.back();
}

TEST_F(AtlasTest, ElementsWithoutANameAreSkipped) {
    gfxtest::TraceCapture trace;
    // The element without n yields one trace line and takes no tile, since "kept" still gets tile
    // 0.
    auto atlas = TextureAtlas::parseTexturePacker(
        R"(<a imagePath="gfx/Doom.png"><b x="1" w="2" h="2"/><b n="kept" x="3" w="4" h="4"/></a>)", "f.xml");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(enginetest::mapOf(atlas, "_regions")->names().size(), 1u);
    EXPECT_EQ(atlas->getRegion("kept")->tileIndex, 0);
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_NE(trace.lines[0].find("without \"n\" skipped"), std::string::npos);
}

TEST_F(AtlasTest, DescriptionFileIsReadThroughTheAssetTable) {
    // A listed description loads from the file its row names.
    const auto file = fs::temp_directory_path() / ("brimlet-atlas-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(file) << R"(<a imagePath="gfx/Doom.png"><b n="left" w="50" h="8"/><b n="right" x="50"/></a>)";
    // The table row maps the id to the real path, with the kind "text".
    assets->add({"atlas/doom.xml", file.string(), "text"});
    auto loaded = TextureAtlas::loadTexturePacker("atlas/doom.xml");
    fs::remove(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_width(), 100);
    ASSERT_EQ(enginetest::mapOf(loaded, "_regions")->names().size(), 2u);
    // "right" has x 50 and takes 50 × 8 from "left", the previous element with a size.
    EXPECT_EQ(loaded->getRegion("right")->rect->toString(), Rectangle(50, 0, 50, 8).toString());

    // An unlisted id is never opened, and a listed image is not XML.
    struct Case {
        const char* file;
        const char* last;
    } cases[] = {
        {"not/listed.xml", "Cannot read the atlas description \"not/listed.xml\""},
        {"../outside.xml", "Cannot read the atlas description \"../outside.xml\""},
        {"gfx/Doom.png", "Bad atlas description \"gfx/Doom.png\": not well-formed XML"},
    };
    for (const auto& c : cases) {
        gfxtest::TraceCapture trace;
        EXPECT_FALSE(TextureAtlas::loadTexturePacker(c.file)) << c.file;
        ASSERT_FALSE(trace.lines.empty()) << c.file;
        EXPECT_EQ(trace.lines.back().rfind(c.last, 0), 0u) << trace.lines.back();
    }
}

TEST_F(AtlasTest, AHugeDescriptionFileIsRefusedFromItsSizeUnread) {
    // Sparse: 1.5 GB long, next to nothing on disk.
    const auto file = fs::temp_directory_path() / ("brimlet-atlas-huge-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(file) << R"(<a imagePath="gfx/Doom.png"><b n="r" w="1" h="1"/>)";
    // 1536 << 20 bytes is 1.5 GiB, and the extended part is left as a hole.
    fs::resize_file(file, std::uintmax_t(1536) << 20);
    assets->add({"atlas/huge.xml", file.string(), "text"});
    // Refusing it must not cost its size: 16 MiB of room is plenty.
    const auto outcome = testsupport::runMemoryCapped(16 << 20, [] {
        gfxtest::TraceCapture trace;
        if (TextureAtlas::loadTexturePacker("atlas/huge.xml")) return std::string("loaded");
        std::string out;
        for (const auto& line : trace.lines) out += line + "\n";
        return out;
    });
    fs::remove(file);
    ASSERT_TRUE(outcome.exited) << "the child died of signal " << outcome.status;
    EXPECT_EQ(outcome.status, 0);
    // Exactly one line: the file is refused by its size, before any of it is parsed.
    EXPECT_EQ(outcome.out, "The atlas description \"atlas/huge.xml\" is larger than 1048576 bytes\n");
}

}  // namespace
