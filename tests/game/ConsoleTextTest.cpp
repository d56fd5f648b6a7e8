// Every text the console shows fits the field the layout gives it: its lines fit the field's height,
// its glyphs lie inside the field and the window, and no panel drawn after it covers them. Measured
// over the running game with the real font asset, in each state the console can show, in a wide and
// a narrow window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/debug/Label.h"
#include "com/brimlet/debug/LayerList.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/StageDisplayState.h"
#include "nme/display/StageScaleMode.h"
#include "nme/geom/Point.h"
#include "nme/text/TextField.h"
#include "rt/Reflect.h"

using com::brimlet::Brim;
using com::brimlet::debug::Console;
using nme::display::DisplayObject;
using nme::display::DisplayObjectContainer;
using nme::text::TextField;

namespace {

constexpr int kToggle = 192;
// The margin a field keeps on each side of its text.
constexpr double kGutter = 2;

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool meets(const Box& o) const {
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << ", " << b.top << ") to (" << b.right << ", " << b.bottom << ")";
}

// The pixels the field's text inks, in the field's own coordinates, drawn from a copy whose box
// reaches well below the field's, so glyphs that the field's own box would clip still count.
Box inkOf(const TextField& field) {
    auto copy = rt::make<TextField>();
    copy->set_wordWrap(field.get_wordWrap());
    copy->set_defaultTextFormat(field.getTextFormat());
    copy->set_text(field.get_text());
    const int width = int(std::ceil(field.get_width())), height = int(std::ceil(field.get_height())) + 64;
    copy->set_width(width);
    copy->set_height(height);
    auto bitmap = rt::make<nme::display::BitmapData>(width, height, true, 0);
    bitmap->draw(copy);
    Box ink{double(width), double(height), 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((unsigned(bitmap->getPixel32(x, y)) >> 24) != 0) {
                ink.left = std::min(ink.left, double(x));
                ink.top = std::min(ink.top, double(y));
                ink.right = std::max(ink.right, double(x + 1));
                ink.bottom = std::max(ink.bottom, double(y + 1));
            }
    return ink;
}

Box toWindow(const DisplayObject& o, const Box& local) {
    auto a = o.localToGlobal(rt::make<nme::geom::Point>(local.left, local.top));
    auto b = o.localToGlobal(rt::make<nme::geom::Point>(local.right, local.bottom));
    return {a->x, a->y, b->x, b->y};
}

// The console's display objects in the order they are painted, with whether each is shown.
struct Painted {
    DisplayObject* object;
    bool shown;
};
void paintOrder(DisplayObject& o, bool parentShown, std::vector<Painted>& out) {
    const bool shown = parentShown && o.get_visible();
    out.push_back({&o, shown});
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(&o))
        for (const auto& child : c->children()) paintOrder(*child, shown, out);
}

enum class View { Running, Debug, Output };
struct TextCase {
    const char* name;
    int width, height;
    View view;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The game on its title screen in a window of the case's size, the console enabled in the case's
// view, its readouts set to values of a real run and its log longer than the output view.
class ConsoleShown {
public:
    explicit ConsoleShown(const TextCase& c) {
        game.step();
        auto& stage = game.app.stage();
        if (c.width != 1280 || c.height != 800) {
            stage.set_displayState(nme::display::StageDisplayState::NORMAL);
            stage.set_scaleMode(nme::display::StageScaleMode::NO_SCALE);
            game.app.resizeWindow(c.width, c.height);
            game.step();
        }
        console = Brim::get_console();
        console->enable();
        for (int i = 0; i < 100; ++i) Brim::log("log line", i);
        game.step(3);
        if (c.view != View::Running) {
            game.keyDown(kToggle);
            game.step();
            game.keyUp(kToggle);
            game.step();
            console->set_debug(c.view == View::Debug);
        }
        Brim::frameRate = 59.9;
        for (auto [name, ms] : {std::pair{"_updateTime", 2.5}, std::pair{"_renderTime", 12.0},
                                std::pair{"_gameTime", 4.25}, std::pair{"_systemTime", 16.0}})
            rt::setStatic(Brim::staticClass(), name, ms);
        console->updateFPSRead();
        console->updateEntityCount();
        console->updateLog();
        if (c.view == View::Debug) console->updateDebugRead();
    }

    // The console's name of each of its text fields, for the messages.
    std::string nameOf(const DisplayObject* o) const {
        for (const char* name :
             {"_fpsReadText", "_fpsInfoText0", "_fpsInfoText1", "_memReadText", "_entReadText", "_logReadText0",
              "_logReadText1", "_debReadText0", "_debReadText1"})
            if (rt::getField(rt::Dynamic(console), name).as<DisplayObject>().get() == o) return name;
        return "a text field";
    }

    gametest::WorkDir dir;
    gametest::Game game;
    rt::Ref<Console> console;
};

class ConsoleText : public testing::TestWithParam<TextCase> {};

// The lines of `field` fit its height inside their margins, and its glyphs end above its bottom.
void expectFitsItsField(const TextField& field, const Box& ink, const std::string& name) {
    EXPECT_LE(field.get_textHeight() + 2 * kGutter, field.get_height())
        << name << " \"" << field.get_text() << "\": its lines are taller than the field";
    EXPECT_LE(ink.bottom, field.get_height()) << name << " \"" << field.get_text() << "\": ink " << ink
                                              << " runs past the field's bottom";
}

TEST_P(ConsoleText, EveryShownTextFitsItsFieldTheWindowAndIsNotCovered) {
    const TextCase& c = GetParam();
    ConsoleShown shown(c);
    const auto& console = shown.console;
    const Box window{0, 0, double(c.width), double(c.height)};
    auto root = rt::getField(rt::Dynamic(console), "_sprite").as<nme::display::Sprite>();
    ASSERT_TRUE(root && root->get_stage());
    std::vector<Painted> painted;
    paintOrder(*root, true, painted);

    std::set<std::string> measured;
    for (std::size_t i = 0; i < painted.size(); ++i) {
        auto* field = dynamic_cast<TextField*>(painted[i].object);
        if (!field || !painted[i].shown || field->get_text().empty()) continue;
        const std::string name = shown.nameOf(field);
        measured.insert(name);
        const Box ink = inkOf(*field);
        ASSERT_FALSE(ink.empty()) << name << " \"" << field->get_text() << "\" shows nothing";
        expectFitsItsField(*field, ink, name);

        const Box inWindow = toWindow(*field, ink);
        EXPECT_TRUE(inWindow.left >= window.left && inWindow.top >= window.top && inWindow.right <= window.right &&
                    inWindow.bottom <= window.bottom)
            << name << " \"" << field->get_text() << "\": ink " << inWindow << " leaves the window";

        // Whatever is painted after the field hides the ink it lies over.
        for (std::size_t j = i + 1; j < painted.size(); ++j) {
            DisplayObject* over = painted[j].object;
            Box content;
            if (!painted[j].shown || dynamic_cast<TextField*>(over) ||
                !over->contentBounds(content.left, content.top, content.right, content.bottom))
                continue;
            const Box covering = toWindow(*over, content);
            EXPECT_FALSE(covering.meets(inWindow)) << name << " \"" << field->get_text() << "\": ink " << inWindow
                                                   << " lies under a panel at " << covering;
        }
    }
    // The fields this state shows were all found and measured.
    std::vector<std::string> names{"_fpsReadText", "_memReadText", "_entReadText"};
    if (c.width >= 480) names.insert(names.end(), {"_fpsInfoText0", "_fpsInfoText1"});
    if (c.view == View::Debug) names.insert(names.end(), {"_debReadText0", "_debReadText1"});
    else names.insert(names.end(), {"_logReadText0", "_logReadText1"});
    for (const auto& name : names) EXPECT_EQ(measured.count(name), 1u) << name << " was not measured";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ConsoleText,
    testing::Values(TextCase{"WideRunning", 1280, 800, View::Running}, TextCase{"WideDebug", 1280, 800, View::Debug},
                    TextCase{"WideOutput", 1280, 800, View::Output}, TextCase{"NarrowRunning", 400, 400, View::Running},
                    TextCase{"NarrowDebug", 400, 400, View::Debug}, TextCase{"NarrowOutput", 400, 400, View::Output}),
    [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// The layer list's labels are console texts too, though the console keeps the list off the screen.
TEST(ConsoleLayerLabels, FitTheirFields) {
    gametest::WorkDir dir;
    gametest::Game game;
    game.step();
    auto list = rt::make<com::brimlet::debug::LayerList>();
    list->set(rt::make<rt::Array>(rt::Args{-200, 0, 10, 400}));
    int labels = 0;
    for (const auto& child : list->children())
        if (auto* label = dynamic_cast<com::brimlet::debug::Label*>(child.get())) {
            ++labels;
            expectFitsItsField(*label, inkOf(*label), label->get_text());
        }
    EXPECT_EQ(labels, 4);
}

}  // namespace
