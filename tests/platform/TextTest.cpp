#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>

#include "nme/display/BitmapData.h"
#include "nme/geom/Matrix.h"
#include "nme/io/LoadFailure.h"
#include "nme/text/Font.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/text/TextFormatAlign.h"
#include "rt/StaticState.h"
#include "rt/Trace.h"

using nme::display::BitmapData;
using nme::geom::Matrix;
using nme::text::Font;
using nme::text::TextField;
using nme::text::TextFormat;
using nme::text::TextFormatAlign;

namespace {

const char* const FONT_PATH = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";

struct Ink {
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

// Where the field leaves non-transparent pixels when drawn alone.
Ink ink(const rt::Ref<TextField>& field, int w = 400, int h = 300) {
    auto b = rt::make<BitmapData>(w, h, true, 0);
    b->draw(field);
    Ink r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::uint32_t(b->getPixel32(x, y)) >> 24) {
                ++r.count;
                r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y), r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
            }
    return r;
}

rt::Ref<TextField> field(const std::string& text, int size, const std::string& align = TextFormatAlign::LEFT) {
    auto font = rt::make<Font>(FONT_PATH);
    auto f = rt::make<TextField>();
    f->set_defaultTextFormat(rt::make<TextFormat>(font->get_fontName(), size, 0x000000, align));
    f->set_text(text);
    return f;
}

// Bytes of the C heap handed out and not given back.
std::size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
constexpr bool kOwnAllocator = __has_feature(address_sanitizer);
#else
constexpr bool kOwnAllocator = false;
#endif

// Sizes the field to its text, as the engine does.
void fit(const rt::Ref<TextField>& f) {
    f->set_width(std::ceil(f->get_textWidth() + 4));
    f->set_height(std::ceil(f->get_textHeight() + 4));
}

}  // namespace

TEST(Font, LoadsAFileAndRegistersItsName) {
    auto font = rt::make<Font>(FONT_PATH);
    EXPECT_FALSE(font->get_fontName().empty());
    EXPECT_EQ(rt::make<Font>(FONT_PATH)->get_fontName(), font->get_fontName());
    EXPECT_NE(Font::faceFor(font->get_fontName()), nullptr);
    EXPECT_EQ(Font::scaledFont(Font::faceFor(font->get_fontName()), 0), nullptr);
}

// Each file that fails is named once in a trace line with the reason, however often it is asked for.
TEST(Font, MissingOrCorruptFilesGiveNoName) {
    rt::resetStatics();
    std::vector<std::string> lines;
    auto previous = rt::setTraceFunction([&](const rt::Dynamic& v, const rt::PosInfo&) { lines.push_back(v.toString()); });
    auto dir = std::filesystem::temp_directory_path();
    auto garbage = dir / ("nme_font_garbage_" + std::to_string(::getpid()) + ".ttf");
    auto truncated = dir / ("nme_font_truncated_" + std::to_string(::getpid()) + ".ttf");
    auto pipe = dir / ("nme_font_pipe_" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(garbage) << "this is not a font at all";
    {
        std::ifstream in(FONT_PATH, std::ios::binary);
        std::string head(200, '\0');
        in.read(head.data(), 200);
        std::ofstream(truncated, std::ios::binary) << head;
    }
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = (dir / "no_such_font.ttf").string();
    const std::string paths[] = {garbage.string(), truncated.string(), missing, dir.string(), pipe.string(), std::string()};
    for (int round = 0; round < 2; ++round) {
        for (const auto& path : paths) {
            auto font = rt::make<Font>(path);
            EXPECT_EQ(font->get_fontName(), "") << path;
            // Text naming no known font still draws, in the default face.
            auto f = rt::make<TextField>();
            f->set_defaultTextFormat(rt::make<TextFormat>(font->get_fontName(), 16));
            f->set_text("Hi");
            EXPECT_GT(f->get_textWidth(), 0);
        }
    }
    rt::setTraceFunction(previous);
    ASSERT_EQ(lines.size(), 5u);  // one per file; the empty path names none
    EXPECT_EQ(lines[0], "Cannot load font \"" + garbage.string() + "\": not a font file");
    EXPECT_NE(lines[1].find(truncated.string()), std::string::npos);
    EXPECT_EQ(lines[2], "Cannot load font \"" + missing + "\": No such file or directory");
    EXPECT_EQ(lines[3], "Cannot load font \"" + dir.string() + "\": not a regular file");
    EXPECT_EQ(lines[4], "Cannot load font \"" + pipe.string() + "\": not a regular file");
    std::filesystem::remove(garbage);
    std::filesystem::remove(truncated);
    std::filesystem::remove(pipe);
}

TEST(TextField, GlyphsLieInsideTheMeasuredBox) {
    auto f = field("Quorvex 42", 32);
    fit(f);
    Ink i = ink(f);
    ASSERT_GT(i.count, 20);
    EXPECT_GE(i.x0, 1);
    EXPECT_GE(i.y0, 1);
    EXPECT_LT(i.x1, int(f->get_textWidth()) + 4);
    EXPECT_LT(i.y1, int(f->get_textHeight()) + 4);
    // The ink spans most of the measured width.
    EXPECT_GT(i.x1 - i.x0, f->get_textWidth() * 0.8);
}

TEST(TextField, MeasurementsGrowWithSize) {
    double lastW = 0, lastH = 0;
    for (int size : {8, 16, 32, 64, 128, 255}) {
        auto f = field("Game over", size);
        EXPECT_GT(f->get_textWidth(), lastW) << size;
        EXPECT_GT(f->get_textHeight(), lastH) << size;
        EXPECT_GE(f->get_textHeight(), size * 0.9) << size;
        lastW = f->get_textWidth();
        lastH = f->get_textHeight();
    }
}

TEST(TextField, SizeZeroDrawsNothingAndDoesNotFail) {
    auto f = field("Taunt", 0);
    EXPECT_EQ(f->get_textWidth(), 0);
    EXPECT_EQ(f->get_textHeight(), 0);
    EXPECT_EQ(ink(f).count, 0);
    // A new size every step reuses cached faces.
    for (int size = 0; size < 256; ++size) {
        auto fmt = rt::make<TextFormat>();
        fmt->size = size;
        f->setTextFormat(fmt);
        ASSERT_GE(f->get_textWidth(), 0);
    }
}

TEST(TextField, LineBreaksWrappingAndLeading) {
    auto one = field("Update: 1ms", 16), two = field("Update: 1ms\nRender: 2ms", 16);
    EXPECT_NEAR(two->get_textHeight(), 2 * one->get_textHeight(), 1);
    EXPECT_NEAR(two->get_textWidth(), one->get_textWidth(), one->get_textWidth() * 0.2);

    auto wrapped = field("one two three four five six", 16);
    double unwrapped = wrapped->get_textWidth();
    wrapped->set_width(unwrapped / 2);
    EXPECT_EQ(wrapped->get_textWidth(), unwrapped);  // no wrapping until asked
    wrapped->set_wordWrap(true);
    EXPECT_LE(wrapped->get_textWidth(), unwrapped / 2 - 4);
    EXPECT_GE(wrapped->get_textHeight(), 2 * one->get_textHeight());

    auto lead = field("a\nb\nc", 16);
    double plain = lead->get_textHeight();
    auto fmt = rt::make<TextFormat>();
    fmt->leading = 10;
    lead->setTextFormat(fmt);
    EXPECT_NEAR(lead->get_textHeight(), plain + 20, 0.01);
}

TEST(TextField, AlignmentMovesTheInk) {
    struct Case {
        std::string align;
        double expectedLeft;  // where the ink starts, as a share of the free space
    } cases[] = {{TextFormatAlign::LEFT, 0}, {TextFormatAlign::CENTER, 0.5}, {TextFormatAlign::RIGHT, 1},
                 {"sideways", 0}};
    for (const Case& c : cases) {
        auto f = field("abc", 16, c.align);
        double free = 200 - 4 - f->get_textWidth();
        f->set_width(200);
        f->set_height(40);
        Ink i = ink(f);
        EXPECT_NEAR(i.x0, 2 + c.expectedLeft * free, 3) << c.align;
    }
    // Justified lines reach the right margin, except the last of a paragraph.
    auto j = field("aa bb cc dd ee ff gg hh", 16, TextFormatAlign::JUSTIFY);
    j->set_wordWrap(true);
    j->set_width(j->get_textWidth() * 0.7);
    j->set_height(200);
    Ink i = ink(j);
    EXPECT_GT(i.x1, j->get_width() - 2 - 4);
}

TEST(TextField, FormatsAreCopiedAndUnsetAttributesKeepTheirValues) {
    auto font = rt::make<Font>(FONT_PATH);
    auto shared = rt::make<TextFormat>(font->get_fontName(), 16, 0xFF0000);
    auto f = rt::make<TextField>();
    f->set_defaultTextFormat(shared);
    shared->size = 64;  // later changes to the shared format do not reach the field
    f->set_text("x");
    EXPECT_EQ(f->get_defaultTextFormat()->size.asInt(), 16);
    double small = f->get_textHeight();

    auto sizeOnly = rt::make<TextFormat>();
    sizeOnly->size = 32;
    f->setTextFormat(sizeOnly);
    EXPECT_GT(f->get_textHeight(), small * 1.5);
    EXPECT_EQ(f->getTextFormat()->color.asInt(), 0xFF0000);

    // New text takes the default format again, and so does the same text set again.
    f->set_text("y");
    EXPECT_NEAR(f->get_textHeight(), small, 0.01);
    f->setTextFormat(sizeOnly);
    f->set_text("y");
    EXPECT_NEAR(f->get_textHeight(), small, 0.01);

    // Colour reaches the pixels; unset colour is black.
    f->set_width(60);
    f->set_height(40);
    auto b = rt::make<BitmapData>(60, 40, true, 0);
    b->draw(f);
    bool red = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            std::uint32_t p = std::uint32_t(b->getPixel32(x, y));
            red = red || ((p >> 24) > 0x80 && (p >> 16 & 0xFF) > 0xF0 && (p & 0xFFFF) < 0x0808);
        }
    EXPECT_TRUE(red);
}

TEST(TextField, EveryChangeIsDrawnInTheSameBox) {
    auto f = field("abc", 16, TextFormatAlign::CENTER);
    f->set_width(200);
    f->set_height(60);
    auto drawn = [&] {
        auto b = rt::make<BitmapData>(200, 60, true, 0);
        b->draw(f);
        return b;
    };
    auto shown = [](const rt::Ref<BitmapData>& b) {
        std::vector<int> p;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) p.push_back(b->getPixel32(x, y));
        return p;
    };
    auto first = shown(drawn());
    EXPECT_EQ(shown(drawn()), first);  // drawn again unchanged

    auto bigger = rt::make<TextFormat>();
    bigger->size = 20;
    for (auto change : std::vector<std::function<void()>>{[&] { f->set_text("xyz"); },
                                                           [&] { f->setTextFormat(bigger); },
                                                           [&] { f->set_width(120); }}) {
        auto before = shown(drawn());
        change();
        EXPECT_NE(shown(drawn()), before);
    }
}

// A field laid out again keeps its lines and words for the next layout; each layout must still
// be the one a new field makes of its text.
TEST(TextField, LayingOutAgainGivesWhatANewFieldGives) {
    const std::string texts[] = {"a b c\nd",   "one",     "x\ny\nz\nw", "",
                                 "a rather longer line of words\n\n\nend", "one two three four five six", "b"};
    auto f = field("", 16);
    f->set_width(120);
    for (bool wrap : {false, true}) {
        f->set_wordWrap(wrap);
        for (const std::string& text : texts) {
            f->set_text(text);
            auto fresh = field(text, 16);
            fresh->set_width(120);
            fresh->set_wordWrap(wrap);
            const auto& a = f->layout();
            const auto& b = fresh->layout();
            ASSERT_EQ(a.lines.size(), b.lines.size()) << text;
            for (std::size_t l = 0; l < a.lines.size(); ++l) {
                ASSERT_EQ(a.lines[l].words.size(), b.lines[l].words.size()) << text;
                EXPECT_EQ(a.lines[l].width, b.lines[l].width) << text;
                EXPECT_EQ(a.lines[l].endsParagraph, b.lines[l].endsParagraph) << text;
                for (std::size_t w = 0; w < a.lines[l].words.size(); ++w) {
                    EXPECT_EQ(a.lines[l].words[w].text, b.lines[l].words[w].text) << text;
                    EXPECT_EQ(a.lines[l].words[w].x, b.lines[l].words[w].x) << text;
                }
            }
            EXPECT_EQ(a.textWidth, b.textWidth) << text;
            EXPECT_EQ(a.textHeight, b.textHeight) << text;
        }
    }
}

TEST(TextField, ScaledAndTurnedTextKeepsItsShape) {
    auto f = field("Quorvex", 32);
    fit(f);
    Ink plain = ink(f);
    ASSERT_GT(plain.count, 100);
    auto drawn = [&](const rt::Ref<Matrix>& m) {
        auto b = rt::make<BitmapData>(400, 400, true, 0);
        b->draw(f, m);
        Ink r;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if ((std::uint32_t(b->getPixel32(x, y)) >> 24) > 0x80) {
                    ++r.count;
                    r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y), r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
                }
        return r;
    };
    Ink solid = drawn(rt::make<Matrix>());
    Ink doubled = drawn(rt::make<Matrix>(2, 0, 0, 2, 0, 0));
    EXPECT_NEAR(double(doubled.count) / solid.count, 4, 0.5);
    EXPECT_NEAR(doubled.x1 - doubled.x0, 2 * (solid.x1 - solid.x0), 3);
    // A quarter turn: the line stands upright, as wide as the text was high.
    Ink turned = drawn(rt::make<Matrix>(0, 1, -1, 0, 100, 0));
    EXPECT_NEAR(turned.count, solid.count, solid.count * 0.1);
    EXPECT_NEAR(turned.y1 - turned.y0, solid.x1 - solid.x0, 2);
    EXPECT_NEAR(turned.x1 - turned.x0, solid.y1 - solid.y0, 2);
    // Half a pixel off still lands on whole pixels, as it did unmoved.
    EXPECT_EQ(drawn(rt::make<Matrix>(1, 0, 0, 1, 10.5, 20.25)).count, solid.count);
}

TEST(TextField, TextIsClippedToTheField) {
    auto f = field("A long line of text", 32);
    f->set_width(30);
    f->set_height(20);
    Ink i = ink(f);
    EXPECT_GT(i.count, 0);
    EXPECT_LT(i.x1, 30);
    EXPECT_LT(i.y1, 20);
}

TEST(TextField, TextThatIsNotUtf8LeavesItsFaceWhole) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"from a high-score file", "\xff\xfe\xc3(1"},
                 {"cut off at the end", "Score \xe2\x82"},
                 {"a surrogate", "a\xed\xa0\x80" "b"},
                 {"overlong", "\xc0\xaf"},
                 {"beyond U+10FFFF", "\xf4\x90\x80\x80"}};
    int size = 40;
    for (const Case& c : cases) {
        // A size of its own, so each case starts from a face nobody has used.
        ++size;
        auto before = field("Click to start", size);
        fit(before);
        const double width = before->get_textWidth();
        const int drawn = ink(before).count;
        ASSERT_GT(drawn, 0) << c.name;

        auto bad = field(c.text, size);
        fit(bad);
        EXPECT_GT(bad->get_textWidth(), 0) << c.name;  // replacement characters take room
        ink(bad);

        auto after = field("Click to start", size);
        fit(after);
        EXPECT_EQ(after->get_textWidth(), width) << c.name;
        EXPECT_EQ(ink(after).count, drawn) << c.name;
    }
}

TEST(Font, AScaledFontInAnErrorStateIsNotHandedOutAgain) {
    cairo_font_face_t* face = Font::faceFor(rt::make<Font>(FONT_PATH)->get_fontName());
    cairo_scaled_font_t* spoilt = Font::scaledFont(face, 23);
    ASSERT_NE(spoilt, nullptr);
    // Cairo puts a scaled font in an error state for good when it is handed bytes that are not UTF-8.
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(spoilt, "\xff", &e);
    ASSERT_NE(cairo_scaled_font_status(spoilt), CAIRO_STATUS_SUCCESS);

    cairo_scaled_font_t* fresh = Font::scaledFont(face, 23);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(cairo_scaled_font_status(fresh), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(field("High Score", 23)->get_textWidth(), 0);
}

namespace {

// Where a table of a font file starts (0 when the file has none).
std::size_t fontTable(const std::string& font, const char* tag) {
    auto u16 = [&](std::size_t at) { return std::size_t(std::uint8_t(font[at])) << 8 | std::uint8_t(font[at + 1]); };
    for (std::size_t i = 0, n = u16(4); i < n; ++i) {
        const std::size_t entry = 12 + 16 * i;
        if (font.compare(entry, 4, tag) == 0) return u16(entry + 8) << 16 | u16(entry + 10);
    }
    return 0;
}

}  // namespace

// A font file may put its descender above the baseline: its lines keep the room above the baseline
// and never measure a negative height, which would have the engine size fields and bitmaps by it.
TEST(TextField, AFontWithItsDescenderAboveTheBaselineMeasuresNoNegativeHeight) {
    std::ifstream in(FONT_PATH, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t hhea = fontTable(bytes, "hhea"), names = fontTable(bytes, "name");
    ASSERT_TRUE(hhea && names);
    // The descender becomes twice the ascender, above the baseline; the family gets a name of its
    // own, so the installed face keeps its name for the other tests.
    const int ascender = std::int16_t(std::uint8_t(bytes[hhea + 4]) << 8 | std::uint8_t(bytes[hhea + 5]));
    bytes[hhea + 6] = char((2 * ascender) >> 8);
    bytes[hhea + 7] = char(2 * ascender);
    const std::string family("D\0o\0t\0G", 7), renamed("X\0o\0t\0G", 7);
    for (std::size_t at = bytes.find(family, names); at != std::string::npos; at = bytes.find(family, at + 1))
        bytes.replace(at, family.size(), renamed);
    const auto path = std::filesystem::temp_directory_path() / ("nme_font_descender_" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(path, std::ios::binary) << bytes;

    auto font = rt::make<Font>(path.string());
    std::filesystem::remove(path);
    const auto installed = field("Game over", 32);
    ASSERT_FALSE(font->get_fontName().empty());
    ASSERT_NE(Font::faceFor(font->get_fontName()), Font::faceFor(rt::make<Font>(FONT_PATH)->get_fontName()));
    for (const char* text : {"Game over", "Game over\nRetry"}) {
        auto f = rt::make<TextField>();
        f->set_defaultTextFormat(rt::make<TextFormat>(font->get_fontName(), 32));
        f->set_text(text);
        EXPECT_GT(f->get_textHeight(), 0) << text;
        EXPECT_LT(f->get_textHeight(), 2 * installed->get_textHeight()) << text;
        EXPECT_NEAR(f->get_textWidth(), installed->get_textWidth(), 1) << text;
        fit(f);
        EXPECT_GT(ink(f).count, 0) << text;
    }
}

TEST(TextField, DrawingAtEverySizeKeepsTheHeapSmall) {
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
    auto target = rt::make<BitmapData>(1280, 800, true, 0);
    const std::size_t before = heapInUse();
    // The loss taunt takes a new size in every step of the loss, up to 255 pixels.
    for (const char* taunt : {"WINNERS DON'T USE DRUGS", "THANKS FOR PLAYING"})
        for (int size = 1; size < 256; ++size) {
            auto f = field(taunt, size);
            fit(f);
            target->draw(f);
        }
    const double grownMB = (double(heapInUse()) - double(before)) / (1 << 20);
    EXPECT_LT(grownMB, 12);
}
