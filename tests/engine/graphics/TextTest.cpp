/*
 * Checks how Text draws in both render paths, how it fills in its options, how it measures and
 * sizes itself, and where its platform text field sits. The pixel tests render through a World.
 * The TextTest fixture runs in buffer mode and reads the format, field and layer sprite by name.
 * Text writes its defaults back into the options object it is given, which lets the tests read
 * them there.
 */
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "com/brimlet/graphics/Text.h"
#include "nme/text/TextFormatAlign.h"
#include "rt/DynamicObject.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::Text;
using com::brimlet::graphics::atlas::AtlasData;
using nme::display::BitmapData;

// Builds the options object that Text reads and may write defaults into.
rt::Ref<rt::DynamicObject> options(std::initializer_list<std::pair<std::string, rt::Dynamic>> fields) {
    auto o = rt::make<rt::DynamicObject>();
    for (const auto& [k, v] : fields) o->set(k, v);
    return o;
}

// White text of the given size at (20, 10) on a 640 × 240 stage. The frame is saved as
// text-<name>-buffer or text-<name>-hardware.
rt::Ref<BitmapData> showText(const std::string& name, const std::string& text, int size, bool buffer) {
    gfxtest::World world(640, 240, buffer);
    auto t = rt::make<Text>(text, 0.0, 0.0, 0, 0, rt::Dynamic(options({{"size", size}, {"color", 0xFFFFFF}})));
    EXPECT_EQ(gfxtest::blits(t), buffer);
    world.add(t, 20, 10);
    auto frame = world.frame();
    gfxtest::savePNG(frame, "text-" + name + (buffer ? "-buffer" : "-hardware"));
    return frame;
}

TEST(TextPixels, GameSizesLookTheSameInBothPaths) {
    struct Case {
        const char* name;
        const char* text;
        int size;
    } cases[] = {{"score", "12", 32}, {"title", "Quorvex", 128}, {"prompt", "Click to start", 32}};
    for (const auto& c : cases) {
        auto buffer = showText(c.name, c.text, c.size, true);
        auto hardware = showText(c.name, c.text, c.size, false);
        auto box = gfxtest::coverage(*buffer);
        EXPECT_GT(box.count, 0) << c.name;
        EXPECT_GE(box.x0, 20) << c.name;
        EXPECT_GE(box.y0, 10) << c.name;
        // The glyph box must be between half and twice the size asked for.
        EXPECT_GT(box.y1 - box.y0, c.size / 2) << c.name;  // glyphs of about the asked size
        EXPECT_LT(box.y1 - box.y0, c.size * 2) << c.name;
        // Up to 8 per channel is allowed between paths, but both must light exactly the same
        // number of pixels.
        EXPECT_LE(gfxtest::maxChannelDifference(*buffer, *hardware), 8) << c.name;
        EXPECT_EQ(gfxtest::coverage(*hardware).count, box.count) << c.name;
    }
}

TEST(TextPixels, AHardwareTextShowsOnlyOnceARenderHasPlacedIt) {
    gfxtest::World world(320, 120, false);
    auto t = rt::make<Text>("Hi", 0.0, 0.0, 0, 0, rt::Dynamic(options({{"size", 32}, {"color", 0xFFFFFF}})));
    ASSERT_FALSE(gfxtest::blits(t));
    // As in the step that makes a text: its entity joins the scene's lists only when the step ends,
    // so the render that follows does not place it.
    auto holder = rt::make<com::brimlet::Entity>(100.0, 50.0, t);
    Brim::get_scene()->add(holder);
    // The entity is added but not yet in the scene's lists, so this frame shows nothing.
    EXPECT_EQ(gfxtest::coverage(*world.frame()).count, 0);

    Brim::get_scene()->updateLists();
    auto placed = gfxtest::coverage(*world.frame());
    EXPECT_GT(placed.count, 0);
    EXPECT_GE(placed.x0, 100);
    EXPECT_GE(placed.y0, 50);

    // Placed once, it keeps showing through a change of layer.
    t->set_layer(4);
    // Captures the stage without a new render, so the field must stay visible across set_layer on
    // its own.
    EXPECT_EQ(gfxtest::coverage(*world.app.captureFrame()).count, placed.count);
}

// The text's platform field, its format and the layer sprite holding the field.
rt::Ref<nme::text::TextField> fieldOf(const rt::Dynamic& t) { return gfxtest::fieldOf<nme::text::TextField>(t, "_field"); }
rt::Ref<nme::text::TextFormat> formatOf(const rt::Dynamic& t) { return gfxtest::fieldOf<nme::text::TextFormat>(t, "_format"); }
rt::Ref<nme::display::Sprite> parentOf(const rt::Dynamic& t) { return gfxtest::fieldOf<nme::display::Sprite>(t, "_parent"); }

class TextTest : public gfxtest::BufferModeTest {
protected:
    // Background 0 counts any pixel that is not fully transparent black.
    static bool anyPixel(const BitmapData& b) { return gfxtest::coverage(b, 0).count > 0; }
};

TEST_F(TextTest, DefaultsWithoutOptions) {
    auto t = rt::make<Text>("Hi");
    const auto& f = *formatOf(t);
    EXPECT_EQ(f.color, rt::Dynamic(0xFFFFFF));
    EXPECT_FALSE(f.font.isNull());  // the default font's name
    EXPECT_EQ(f.align, rt::Dynamic("left"));
    EXPECT_TRUE(f.size.isNull());
    EXPECT_FALSE(fieldOf(t)->get_wordWrap());
    EXPECT_FALSE(t->resizable);
    // Read through the Text, size is 0 and font is null, while the format still names the default
    // font.
    EXPECT_EQ(rt::getProperty(t, "size"), rt::Dynamic(0));
    EXPECT_TRUE(rt::getProperty(t, "font").isNull());
    EXPECT_EQ(rt::getProperty(t, "text"), rt::Dynamic("Hi"));
    EXPECT_EQ(t->layer, 10);
    // The base construction ran this class's updateBuffer: the buffer holds the text.
    EXPECT_TRUE(anyPixel(*gfxtest::bufferOf(t)));
    // A Text never ends up flipped.
    EXPECT_FALSE(t->set_flipped(true) && t->get_flipped());
}

TEST_F(TextTest, OptionsAreCompletedInPlace) {
    auto zero = options({{"size", 0}});
    auto t = rt::make<Text>("a", 0.0, 0.0, 0, 0, rt::Dynamic(zero));
    // A size of 0 is replaced with 16, and the font and alignment are filled in, all in the
    // caller's object.
    EXPECT_EQ(zero->get("size"), rt::Dynamic(16));
    EXPECT_EQ(zero->get("font"), rt::Dynamic(Brim::defaultFont));
    EXPECT_EQ(zero->get("align"), rt::Dynamic("left"));
    EXPECT_TRUE(formatOf(t)->color.isNull());  // options without a colour: the platform's default
    EXPECT_EQ(formatOf(t)->size, rt::Dynamic(16));

    // A wordWrap of 1 counts as true.
    auto twelve = options({{"size", 12}, {"align", "center"}, {"wordWrap", 1}, {"resizable", true}});
    auto u = rt::make<Text>("a", 0.0, 0.0, 0, 0, rt::Dynamic(twelve));
    EXPECT_EQ(formatOf(u)->size, rt::Dynamic(12));
    EXPECT_EQ(formatOf(u)->align, rt::Dynamic("center"));
    EXPECT_TRUE(fieldOf(u)->get_wordWrap());
    EXPECT_TRUE(u->resizable);
}

TEST_F(TextTest, SizesAreMeasuredAndTheSourceOnlyGrows) {
    auto t = rt::make<Text>("ab", 3.0, 4.0, 0, 0, rt::Dynamic(options({{"size", 32}})));
    EXPECT_EQ(t->x, 3);
    EXPECT_EQ(t->y, 4);
    // The measured sizes are the field's text size plus 4, rounded up.
    EXPECT_EQ(t->textWidth, int(std::ceil(fieldOf(t)->get_textWidth() + 4)));
    EXPECT_EQ(t->textHeight, int(std::ceil(fieldOf(t)->get_textHeight() + 4)));
    int w = t->get_width();
    EXPECT_GE(w, t->textWidth - 1);

    t->set_text("a much longer line");
    int longW = gfxtest::sourceOf(t)->get_width();
    EXPECT_GT(longW, w);
    EXPECT_EQ(t->get_width(), longW);

    t->set_text("a");
    // The source bitmap only grows; shorter text keeps the longer width.
    EXPECT_EQ(gfxtest::sourceOf(t)->get_width(), longW);  // kept
    EXPECT_EQ(t->get_width(), longW);           // not resizable: the larger area stays
    // Outside the shorter text the buffer is cleared to transparent 0.
    EXPECT_EQ(gfxtest::bufferOf(t)->getPixel32(longW - 2, 2), 0);  // cleared around the text
}

TEST_F(TextTest, SettingTheCurrentSizeDoesNotLayOutAgain) {
    auto t = rt::make<Text>("abc");
    t->set_size(20);
    int measured = t->textWidth;
    // Changes the field behind Text's back, so textWidth changes only if the text is laid out
    // again.
    fieldOf(t)->set_text("abcdefghijkl");  // only a new layout would notice
    t->set_size(20);
    EXPECT_EQ(t->textWidth, measured);
    // A different size does lay it out again and picks up the longer text.
    rt::setProperty(t, "size", 21);
    EXPECT_GT(t->textWidth, measured);
}

TEST_F(TextTest, AMissingFontFallsBackToTheDefaultFace) {
    auto t = rt::make<Text>("x", 0.0, 0.0, 0, 0, rt::Dynamic(options({{"font", "font/missing.ttf"}, {"color", 0xFF0000}})));
    // A font that cannot be found leaves the format's font null, and the text still draws.
    EXPECT_TRUE(formatOf(t)->font.isNull());
    EXPECT_TRUE(anyPixel(*gfxtest::bufferOf(t)));
    EXPECT_TRUE(t->set_font("font/also-missing.ttf").isNull());
    EXPECT_TRUE(t->font.isNull());
    // A font that exists is accepted and returned.
    EXPECT_FALSE(t->set_font("font/04B_03__.ttf").isNull());
}

TEST_F(TextTest, HardwareFieldLivesInItsLayerSprite) {
    gfxtest::World world(320, 200, false);
    // The field's position is multiplied by the screen's full scale on each axis.
    Brim::screen->fullScaleX = 2;
    Brim::screen->fullScaleY = 3;
    auto t = rt::make<Text>("Hi", 5.0, 6.0);
    EXPECT_FALSE(gfxtest::blits(t));
    auto s10 = AtlasData::getSpriteByLayer(10);
    EXPECT_EQ(parentOf(t), s10);
    EXPECT_TRUE(s10->contains(fieldOf(t)));

    t->render(nullptr, rt::make<nme::geom::Point>(10, 20), rt::make<nme::geom::Point>(1, 2));
    // (point 10 + x 5 − camera 1) × 2 = 28, and on y (20 + 6 − 2) × 3 = 72.
    EXPECT_EQ(fieldOf(t)->get_x(), (10 + 5 - 1) * 2);
    EXPECT_EQ(fieldOf(t)->get_y(), (20 + 6 - 2) * 3);

    t->set_layer(3);
    auto s3 = AtlasData::getSpriteByLayer(3);
    EXPECT_FALSE(s10->contains(fieldOf(t)));
    EXPECT_TRUE(s3->contains(fieldOf(t)));
    t->set_layer(3);  // unchanged: nothing happens
    // Setting the same layer again does not add the field twice.
    EXPECT_EQ(s3->get_numChildren(), 1);

    // Destroyed twice (several entities may share it): the second time is a no-op.
    t->destroy();
    t->destroy();
    EXPECT_FALSE(s3->contains(fieldOf(t)));
    // destroy takes the field out of its sprite but keeps the _parent reference.
    EXPECT_EQ(parentOf(t), s3);
}

TEST_F(TextTest, ByNameWithOptions) {
    auto o = options({{"size", 24}});
    // Built by class name with six arguments; the two null ones sit where the other tests pass 0,
    // 0.
    auto t = rt::createInstance(Text::staticClass(), {"named", 1.0, 2.0, rt::Dynamic(), rt::Dynamic(), rt::Dynamic(o)});
    ASSERT_TRUE(t);
    EXPECT_EQ(rt::getProperty(t, "text"), rt::Dynamic("named"));
    EXPECT_EQ(rt::getProperty(t, "x"), rt::Dynamic(1.0));
    rt::setProperty(t, "text", "renamed");
    // Setting text by name reaches the platform field.
    EXPECT_EQ(fieldOf(t)->get_text(), "renamed");
}

}  // namespace
