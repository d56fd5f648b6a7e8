// The debug console over the running game: the real program on the headless backend, with the
// console enabled by the test as a developer would enable it. Keys and the mouse go through the
// platform's event queue; pixels are read back from the composited stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Cursor.h"
#include "Doom.h"
#include "GameHarness.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/debug/Label.h"
#include "com/brimlet/debug/LayerList.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/StageScaleMode.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/system/System.h"
#include "nme/text/TextField.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::debug::Console;
using gametest::Game;
using gametest::WorkDir;

namespace {

constexpr int kToggle = 192, kShift = 16, kControl = 17, kA = 65, kLeft = 37, kRight = 39, kDown = 40;

rt::Dynamic field(const rt::Ref<Console>& c, const std::string& name) { return rt::getField(rt::Dynamic(c), name); }
template <class T>
rt::Ref<T> part(const rt::Ref<Console>& c, const std::string& name) {
    return field(c, name).as<T>();
}
std::string text(const rt::Ref<Console>& c, const std::string& name) {
    auto f = part<nme::text::TextField>(c, name);
    return f ? f->get_text() : "<none>";
}
std::vector<Entity*> entities(const rt::Ref<Console>& c, const std::string& list) {
    std::vector<Entity*> out;
    if (auto a = field(c, list).as<rt::Array>())
        for (const auto& v : a->values()) out.push_back(v.as<Entity>().get());
    return out;
}
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// 0xRRGGBB channels.
int red(int rgb) { return (rgb >> 16) & 0xFF; }
int green(int rgb) { return (rgb >> 8) & 0xFF; }
int blue(int rgb) { return rgb & 0xFF; }

// The running game with the console enabled; its layout for the 1280 x 800 window.
class ConsoleGame {
public:
    // `beforeEnable` changes the window or the assets on the title screen, before the console starts.
    explicit ConsoleGame(const std::function<void(ConsoleGame&)>& beforeEnable = {}) {
        game.step();  // the title screen
        if (beforeEnable) beforeEnable(*this);
        console = Brim::get_console();
        console->enable();
        game.step();
    }

    void press(int key, int steps = 1) {
        game.keyDown(key);
        game.step(steps);
    }
    void release(int key, int steps = 0) {
        game.keyUp(key);
        game.step(steps);
    }
    void tap(int key) {
        press(key);
        release(key);
    }
    // Press, then release in the next step, at one stage point.
    void clickAt(double x, double y) {
        game.mouseTo(x, y);
        game.mouseDown();
        game.step();
        game.mouseUp();
        game.step();
    }
    // The toggle key, and one more step: the first paused step places the button bar.
    void pause() {
        tap(kToggle);
        ASSERT_TRUE(console->get_paused());
        game.step();
    }
    int pixel(int x, int y) {
        auto frame = game.app.captureFrame();
        return frame->getPixel(x, y);
    }

    // The centre of a button of the bar, in stage pixels.
    nme::geom::Point button(const std::string& name) {
        auto bar = part<nme::display::Sprite>(console, "_butRead");
        auto b = part<nme::display::Bitmap>(console, name);
        return nme::geom::Point(bar->get_x() + b->get_x() + 8, bar->get_y() + b->get_y() + 8);
    }
    void clickButton(const std::string& name) {
        auto p = button(name);
        clickAt(p.x, p.y);
    }

    WorkDir dir;
    Game game;
    rt::Ref<Console> console;
};

// A run in progress with a few bars on screen, then paused in the debug view.
class PausedRun : public ConsoleGame {
public:
    PausedRun() {
        game.startRun();
        game.mouseTo(40, 300);
        game.step(60);
        pause();
    }
    std::vector<rt::Ref<Doom>> bars() const {
        std::vector<rt::Ref<Doom>> out;
        for (Entity* e : entities(console, "ENTITY_LIST"))
            if (auto d = rt::dynamicCast<Doom>(rt::Ref<Entity>(e))) out.push_back(d);
        return out;
    }
    // How the entity marks change the frame along a horizontal line through (x, y): the largest rise
    // of each channel over the pixels (x, y - 1 .. y + 1), against the same frame without the marks.
    struct Rise {
        int r = -255, g = -255, b = -255;
    };
    Rise markRise(int x, int y) {
        auto marks = part<nme::display::Sprite>(console, "_entScreen");
        auto with = game.app.captureFrame();
        marks->set_visible(false);
        auto without = game.app.captureFrame();
        marks->set_visible(true);
        Rise rise;
        for (int dy = -1; dy <= 1; ++dy) {
            const int a = with->getPixel(x, y + dy), b = without->getPixel(x, y + dy);
            rise.r = std::max(rise.r, red(a) - red(b));
            rise.g = std::max(rise.g, green(a) - green(b));
            rise.b = std::max(rise.b, blue(a) - blue(b));
        }
        return rise;
    }
    // A bar wholly on screen whose position mark no other entity's mark comes near.
    rt::Ref<Doom> loneBar() const {
        auto all = entities(console, "SCREEN_LIST");
        for (auto& bar : bars()) {
            if (bar->y < 30 || bar->y > 700 || bar->x < 30) continue;
            bool alone = true;
            for (Entity* e : all)
                if (e != bar.get() && std::fabs(e->x - bar->x) < 20 && std::fabs(e->y - bar->y) < 20) alone = false;
            if (alone) return bar;
        }
        return nullptr;
    }
};

// ---- Show, pause and resume ---------------------------------------------------------------------

TEST(ConsoleGame, EnableShowsTheRunningOverlayWithItsLayout) {
    ConsoleGame g;
    auto& c = g.console;
    EXPECT_FALSE(c->get_paused());
    EXPECT_TRUE(c->get_debug());
    EXPECT_TRUE(field(c, "_enabled").asBool());
    EXPECT_EQ(c->get_width(), 1280);
    EXPECT_EQ(c->get_height(), 800);
    // The console lies in front of the game.
    auto sprite = part<nme::display::Sprite>(c, "_sprite");
    auto& stage = g.game.app.stage();
    EXPECT_EQ(stage.getChildAt(stage.get_numChildren() - 1), sprite);

    EXPECT_EQ(field(c, "_logLines").asInt(), 44);  // (800 - 60) / 16.5
    auto bar = part<nme::geom::Rectangle>(c, "_logBarGlobal");
    EXPECT_EQ(bar->toString(), nme::geom::Rectangle(8, 64, 16, 732).toString());
    EXPECT_EQ(part<nme::display::Sprite>(c, "_entRead")->get_x(), 1180);
    EXPECT_EQ(part<nme::text::TextField>(c, "_memReadText")->get_y(), 22);
    auto fpsInfo = part<nme::display::Sprite>(c, "_fpsInfo");
    EXPECT_EQ(fpsInfo->get_parent(), sprite.get());
    auto layerList = part<nme::display::Sprite>(c, "_layerList");
    EXPECT_EQ(layerList->get_x(), 1280 - 250 - 20);
    EXPECT_EQ(layerList->get_y(), 200);
    // The layer list is kept off the screen.
    EXPECT_EQ(layerList->get_parent(), nullptr);

    // Running: no overlay, marks, buttons or debug panel; the log strip at the bottom with the banner.
    EXPECT_FALSE(part<nme::display::Bitmap>(c, "_back")->get_visible());
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_entScreen")->get_visible());
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_butRead")->get_visible());
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_debRead")->get_visible());
    EXPECT_TRUE(part<nme::display::Sprite>(c, "_logRead")->get_visible());
    EXPECT_EQ(part<nme::display::Sprite>(c, "_logRead")->get_y(), 760);
    EXPECT_EQ(text(c, "_logReadText1"), "-- Brimlet v2.2.0 --");

    // A second enable changes nothing: no second banner, no second overlay.
    const int logged = field(c, "LOG").as<rt::Array>()->get_length();
    const int children = sprite->get_numChildren();
    c->enable();
    EXPECT_EQ(field(c, "LOG").as<rt::Array>()->get_length(), logged);
    EXPECT_EQ(sprite->get_numChildren(), children);
}

TEST(ConsoleGame, ToggleKeyPausesAndResumesEngineAndOverlay) {
    ConsoleGame g;
    auto& c = g.console;
    auto& engine = g.game.engine();
    g.press(kToggle);
    EXPECT_TRUE(c->get_paused());
    EXPECT_TRUE(engine.paused);
    g.game.step();
    // The bar is centred between the timing readouts (75 + 120) and the entity count: 195 + 492 - 30.
    EXPECT_EQ(part<nme::display::Sprite>(c, "_butRead")->get_x(), 657);
    EXPECT_TRUE(part<nme::display::Bitmap>(c, "_back")->get_visible());
    EXPECT_TRUE(part<nme::display::Sprite>(c, "_butRead")->get_visible());
    EXPECT_TRUE(part<nme::display::Sprite>(c, "_debRead")->get_visible());
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_logRead")->get_visible());

    // Held down, the key pauses once; the game stands still under the overlay.
    g.game.step(5);
    EXPECT_TRUE(c->get_paused());
    auto title = g.game.title();
    ASSERT_TRUE(title);
    const double x = title->titleText->x;
    g.game.step(10);
    EXPECT_EQ(title->titleText->x, x);

    g.release(kToggle);
    g.press(kToggle);
    EXPECT_FALSE(c->get_paused());
    EXPECT_FALSE(engine.paused);
    EXPECT_FALSE(part<nme::display::Bitmap>(c, "_back")->get_visible());
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_butRead")->get_visible());
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_debRead")->get_visible());
    g.release(kToggle, 3);
    EXPECT_NE(title->titleText->x, x);  // it jitters again
}

// The overlay halves the frozen frame's colours; the bar, the panels and the marks lie where they belong.
TEST(ConsoleGame, PausedFrameShowsOverlayBarPanelAndMarks) {
    PausedRun g;
    auto& c = g.console;
    auto bar = g.loneBar();
    ASSERT_TRUE(bar) << "no bar alone on screen";
    g.game.saveFrame("console_paused_debug");
    auto frame = g.game.app.captureFrame();

    // The game's last picture, darkened: compare with the same frame under a hidden console.
    c->set_visible(false);
    auto plain = g.game.app.captureFrame();
    c->set_visible(true);
    const int spots[][2] = {{640, 300}, {900, 500}, {300, 650}};
    for (auto& s : spots) {
        const int under = plain->getPixel(s[0], s[1]), over = frame->getPixel(s[0], s[1]);
        EXPECT_NEAR(red(over), red(under) / 2.0, 2) << s[0] << "," << s[1];
        EXPECT_NEAR(green(over), green(under) / 2.0, 2);
        EXPECT_NEAR(blue(over), blue(under) / 2.0, 2);
    }

    // Button bar: black at 0.75 from x 637 to 737 along the top; the buttons are light on it.
    const int barSpot = frame->getPixel(725, 18), barUnder = plain->getPixel(725, 18);
    EXPECT_LE(red(barSpot), red(barUnder) / 8 + 2);
    auto step = g.button("_butStep");
    int light = 0;
    for (int dx = -6; dx <= 6; ++dx) light = std::max(light, green(frame->getPixel(int(step.x) + dx, int(step.y))));
    EXPECT_GT(light, 100) << "the step button does not show";

    // Debug panel at the bottom left: its caption tab and its body.
    auto debRead = part<nme::display::Sprite>(c, "_debRead");
    const int panelY = int(debRead->get_y());
    EXPECT_LT(panelY, 800);
    const int inPanel = frame->getPixel(10, panelY + 30), underPanel = plain->getPixel(10, panelY + 30);
    EXPECT_LE(red(inPanel), red(underPanel) / 8 + 2);

    // The bar's hitbox outline in red and its 6 x 6 position mark in green, at its window position.
    const int left = int(bar->x - Brim::camera->x), top = int(bar->y - Brim::camera->y);
    auto hitbox = g.markRise(left + 50, top);
    EXPECT_GT(hitbox.r, 60);
    EXPECT_LT(hitbox.g, 20);
    EXPECT_LT(hitbox.b, 20);
    auto mark = g.markRise(left, top - 3);
    EXPECT_GT(mark.g, 60);
    EXPECT_LT(mark.r, 20);
    auto inside = g.markRise(left + 50, top + 4);
    EXPECT_LE(std::max({inside.r, inside.g, inside.b}), 0);  // outlines only: nothing is filled
}

TEST(ConsoleGame, StepButtonRunsOneStepAndPlayLetsTheEngineRunBehind) {
    PausedRun g;
    auto& c = g.console;
    auto& engine = g.game.engine();
    auto run = g.game.run();
    ASSERT_TRUE(run && run->playing);
    auto bar = g.bars().front();
    const double y = bar->y, timer = run->musicTimer;
    g.game.step(10);
    EXPECT_EQ(bar->y, y);
    EXPECT_EQ(run->musicTimer, timer);

    g.clickButton("_butStep");
    EXPECT_TRUE(c->get_paused());
    EXPECT_TRUE(engine.paused);
    // Exactly one step: the run's clock moved by one step's time, and the bars moved.
    EXPECT_DOUBLE_EQ(run->musicTimer, timer + Brim::elapsed);
    EXPECT_GT(bar->y, y);
    const double stepped = bar->y;
    g.game.step(10);
    EXPECT_DOUBLE_EQ(run->musicTimer, timer + Brim::elapsed);
    EXPECT_EQ(bar->y, stepped);

    // Play: the engine runs behind the paused console, and the lists and readouts follow it.
    EXPECT_TRUE(part<nme::display::Bitmap>(c, "_butPlay")->get_visible());
    g.clickButton("_butPlay");
    EXPECT_FALSE(engine.paused);
    EXPECT_TRUE(c->get_paused());
    EXPECT_FALSE(part<nme::display::Bitmap>(c, "_butPlay")->get_visible());
    EXPECT_TRUE(part<nme::display::Bitmap>(c, "_butPause")->get_visible());
    const double moving = bar->y;
    g.game.step(3);
    EXPECT_GT(bar->y, moving);
    EXPECT_EQ(text(c, "_entReadText"), std::to_string(g.game.scene()->get_count()) + " Entities");
    EXPECT_EQ(int(entities(c, "ENTITY_LIST").size()), g.game.scene()->get_count());
    // Pause again: the engine stops, the console stays paused.
    g.clickButton("_butPause");
    EXPECT_TRUE(engine.paused);
    EXPECT_TRUE(c->get_paused());
    // With the engine running, the toggle key resumes both.
    g.clickButton("_butPlay");
    g.tap(kToggle);
    EXPECT_FALSE(c->get_paused());
    EXPECT_FALSE(engine.paused);
}

// ---- Readouts -----------------------------------------------------------------------------------

TEST(ConsoleGame, ReadoutsShowFrameRateTimingsMemoryAndEntities) {
    ConsoleGame g;
    auto& c = g.console;
    g.game.step(20);
    EXPECT_TRUE(std::regex_match(text(c, "_fpsReadText"), std::regex("FPS: [0-9]+")));
    EXPECT_EQ(text(c, "_entReadText"), std::to_string(g.game.scene()->get_count()) + " Entities");
    const std::regex mem("Mem: ([0-9]+(\\.[0-9]{1,2})?)MB");
    std::smatch m;
    const std::string memText = text(c, "_memReadText");
    ASSERT_TRUE(std::regex_match(memText, m, mem)) << memText;
    const double mb = nme::system::System::totalMemory() / 1024 / 1024;
    EXPECT_NEAR(std::stod(m[1]), mb, 1.0);

    // The number formats, with chosen timings.
    Brim::frameRate = 59.97;
    for (auto [name, ms] : {std::pair{"_updateTime", 2.0}, std::pair{"_renderTime", 2.5},
                            std::pair{"_gameTime", 4.5}, std::pair{"_systemTime", 12.25}})
        rt::setStatic(Brim::staticClass(), name, ms);
    c->updateFPSRead();
    EXPECT_EQ(text(c, "_fpsReadText"), "FPS: 59");
    EXPECT_EQ(text(c, "_fpsInfoText0"), "Update: 2ms\nRender: 2.5ms");
    EXPECT_EQ(text(c, "_fpsInfoText1"), "Game: 4.5ms\nSystem: 12.25ms");
    Brim::frameRate = std::numeric_limits<double>::infinity();  // a first frame of 0 ms
    c->updateFPSRead();
    EXPECT_EQ(text(c, "_fpsReadText"), "FPS: 2147483647");

    g.game.startRun();
    g.game.step(30);
    EXPECT_EQ(text(c, "_entReadText"), std::to_string(g.game.scene()->get_count()) + " Entities");
}

TEST(ConsoleGame, WatchListOfASelectedEntity) {
    PausedRun g;
    auto& c = g.console;
    auto bar = g.loneBar();
    ASSERT_TRUE(bar);
    const double left = bar->x - Brim::camera->x, top = bar->y - Brim::camera->y;
    // A click on the position mark selects it alone.
    g.clickAt(left + 2, top + 2);
    auto selected = entities(c, "SELECT_LIST");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], bar.get());
    g.game.step();
    const std::string expected = "\n\n- Doom -\n\nx: " + rt::floatToString(bar->x) + "\ny: " + rt::floatToString(bar->y) +
                                 "\nlayer: 0";
    const std::string read = text(c, "_debReadText1");
    EXPECT_EQ(read.substr(read.find("\n\n")), expected);
    EXPECT_EQ(read.substr(0, read.find('\n')), "Mouse: " + std::to_string(int(left + 2)) + ", " + std::to_string(int(top + 2)));
    EXPECT_NE(read.find("\nCamera: 0, 0"), std::string::npos);

    // Watched names: a member the entity has, one it lacks, and one again.
    Brim::watch("speed", "nothing");
    Brim::watch("layer");
    g.game.step();
    const std::string more = text(c, "_debReadText1");
    EXPECT_NE(more.find("\nlayer: 0\nspeed: " + rt::floatToString(bar->speed) + "\nlayer: 0"), std::string::npos) << more;
    EXPECT_EQ(more.find("nothing"), std::string::npos);

    // Two entities: the count instead of members.
    g.game.keyDown(kShift);
    g.tap(kA);
    g.release(kShift, 1);
    const int onScreen = int(entities(c, "SCREEN_LIST").size());
    ASSERT_GT(onScreen, 1);
    EXPECT_NE(text(c, "_debReadText1").find("\n\nSelected: " + std::to_string(onScreen)), std::string::npos);
    EXPECT_EQ(text(c, "_debReadText1").find("- Doom -"), std::string::npos);
}

// ---- Log and output view ------------------------------------------------------------------------

TEST(ConsoleGame, LogScrollsByDraggingTheBar) {
    ConsoleGame g;
    auto& c = g.console;
    for (int i = 0; i < 100; ++i) Brim::log("line", i);
    EXPECT_EQ(text(c, "_logReadText1"), "line 99");  // running: the newest line
    g.pause();
    g.clickButton("_butOutput");
    ASSERT_FALSE(c->get_debug());
    EXPECT_TRUE(part<nme::display::Sprite>(c, "_logRead")->get_visible());
    EXPECT_EQ(part<nme::display::Sprite>(c, "_logRead")->get_y(), 40);

    auto log = field(c, "LOG").as<rt::Array>();
    const int total = log->get_length();
    ASSERT_GE(total, 101);
    auto shown = [&] { return lines(text(c, "_logReadText1")); };
    auto expectFrom = [&](int first) {
        auto l = shown();
        ASSERT_EQ(l.size(), 44u);
        for (int i = 0; i < 44; ++i) EXPECT_EQ(l[std::size_t(i)], log->get(std::size_t(first + i)).toString());
    };
    expectFrom(0);

    // Press on the track, drag to its bottom (newest lines), then to its middle, then release.
    g.game.mouseTo(16, 64);
    g.game.mouseDown();
    g.game.step();
    EXPECT_TRUE(field(c, "_scrolling").asBool());
    g.game.mouseTo(16, 900);
    g.game.step();
    EXPECT_DOUBLE_EQ(field(c, "_logScroll").asFloat(), 1);
    expectFrom(total - 44);
    g.game.mouseTo(16, 64 + 366);
    g.game.step();
    EXPECT_DOUBLE_EQ(field(c, "_logScroll").asFloat(), 0.5);
    expectFrom(int(std::floor((total - 44) * 0.5 + 0.5)));
    // The thumb at the track's middle: white.
    const int thumbY = int(24 + 2 + (732 - 16) * 0.5) + 40 + 6;
    EXPECT_EQ(g.pixel(16, thumbY), 0xFFFFFF);
    g.game.mouseUp();
    g.game.mouseTo(16, 64);
    g.game.step();
    EXPECT_FALSE(field(c, "_scrolling").asBool());
    EXPECT_DOUBLE_EQ(field(c, "_logScroll").asFloat(), 0);  // the release step still scrolls
    g.game.step();
    EXPECT_DOUBLE_EQ(field(c, "_logScroll").asFloat(), 0);

    // A press beside the track starts no drag.
    g.game.mouseTo(200, 300);
    g.game.mouseDown();
    g.game.step();
    EXPECT_FALSE(field(c, "_scrolling").asBool());
    g.game.mouseUp();
    g.game.step();
}

TEST(ConsoleGame, TraceLinesGoToTheLogOnceEnabled) {
    ConsoleGame g;
    auto& c = g.console;
    testing::internal::CaptureStdout();
    rt::trace("hi", rt::PosInfo{"Main", 12, "Main", "main"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Main(12): hi\n");
    auto log = field(c, "LOG").as<rt::Array>();
    EXPECT_EQ(log->values().back().toString(), "Main(12): hi");
    EXPECT_EQ(text(c, "_logReadText1"), "Main(12): hi");
    // A message with line ends stays one entry.
    rt::trace("a\nb", rt::PosInfo{"Main", 13, "Main", "main"});
    EXPECT_EQ(field(c, "LOG").as<rt::Array>()->values().back().toString(), "Main(13): a\nb");
}

// ---- Selection, dragging and panning ------------------------------------------------------------

TEST(ConsoleGame, RubberBandSelectsByPositionMarkEitherWay) {
    PausedRun g;
    auto& c = g.console;
    auto bar = g.loneBar();
    ASSERT_TRUE(bar);
    const double left = bar->x - Brim::camera->x, top = bar->y - Brim::camera->y;

    // Drawn from the lower right to the upper left around the mark.
    g.game.mouseTo(left + 10, top + 10);
    g.game.mouseDown();
    g.game.step();
    EXPECT_TRUE(field(c, "_selecting").asBool());
    g.game.mouseTo(left - 10, top - 10);
    g.game.step();
    // The band is drawn while the button is down.
    EXPECT_FALSE(part<nme::display::Sprite>(c, "_entSelect")->get_graphics()->empty());
    g.game.mouseUp();
    g.game.step();
    EXPECT_FALSE(field(c, "_selecting").asBool());
    EXPECT_TRUE(part<nme::display::Sprite>(c, "_entSelect")->get_graphics()->empty());
    auto selected = entities(c, "SELECT_LIST");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], bar.get());

    // A band over the bar's body but not its mark selects nothing.
    g.game.mouseTo(left + 30, top - 2);
    g.game.mouseDown();
    g.game.step();
    g.game.mouseTo(left + 90, top + 6);
    g.game.step();
    g.game.mouseUp();
    g.game.step();
    EXPECT_TRUE(entities(c, "SELECT_LIST").empty());

    // A is every entity on screen; with Control a band adds and never removes.
    g.tap(kA);
    const auto screen = entities(c, "SCREEN_LIST");
    EXPECT_EQ(entities(c, "SELECT_LIST").size(), screen.size());
    g.clickAt(5, 790);  // on the debug panel: no selection
    EXPECT_EQ(entities(c, "SELECT_LIST").size(), screen.size());
    g.clickAt(1270, 400);  // empty space clears the selection
    EXPECT_TRUE(entities(c, "SELECT_LIST").empty());
    g.clickAt(left, top);
    g.game.keyDown(kControl);
    g.clickAt(1270, 400);
    ASSERT_EQ(entities(c, "SELECT_LIST").size(), 1u);
    g.release(kControl);

    // The marks: the selected bar is outlined in white.
    g.game.step();
    auto outline = g.markRise(int(left) + 50, int(top));
    EXPECT_GT(std::min({outline.r, outline.g, outline.b}), 40);
}

TEST(ConsoleGame, ShiftDragMovesTheSelectionByTheMouseMove) {
    PausedRun g;
    auto& c = g.console;
    auto bar = g.loneBar();
    ASSERT_TRUE(bar);
    g.clickAt(bar->x + 1, bar->y + 1);
    ASSERT_EQ(entities(c, "SELECT_LIST").size(), 1u);
    const double x = bar->x, y = bar->y;

    g.game.keyDown(kShift);
    g.game.mouseTo(600, 400);
    g.game.mouseDown();
    g.game.step();
    EXPECT_TRUE(field(c, "_dragging").asBool());
    g.game.mouseTo(605, 403);
    g.game.step();
    EXPECT_EQ(bar->x, x + 5);
    EXPECT_EQ(bar->y, y + 3);
    g.game.mouseTo(595, 423);
    g.game.mouseUp();
    g.game.step();
    EXPECT_FALSE(field(c, "_dragging").asBool());
    EXPECT_EQ(bar->x, x - 5);
    EXPECT_EQ(bar->y, y + 23);
    g.game.mouseTo(700, 500);
    g.game.step();
    EXPECT_EQ(bar->x, x - 5);
    // The frozen game was drawn again with the bar where it now is.
    g.release(kShift);

    // Shift and an arrow: one unit per press, however long the key is held.
    g.game.keyDown(kShift);
    g.press(kRight, 10);
    EXPECT_EQ(bar->x, x - 4);
    g.release(kRight);
    g.press(kDown, 1);
    g.release(kDown);
    g.press(kLeft, 1);
    g.release(kLeft);
    EXPECT_EQ(bar->x, x - 5);
    EXPECT_EQ(bar->y, y + 24);
    g.release(kShift);
}

TEST(ConsoleGame, ShiftArrowsAndShiftDragPanTheCameraWithNothingSelected) {
    PausedRun g;
    auto& c = g.console;
    ASSERT_TRUE(entities(c, "SELECT_LIST").empty());
    auto& cam = *Brim::camera;
    g.game.keyDown(kShift);
    g.game.keyDown(kRight);
    g.game.step(30);
    EXPECT_EQ(cam.x, 30);
    EXPECT_EQ(cam.y, 0);
    g.game.keyDown(kLeft);  // opposite keys cancel
    g.game.step(10);
    EXPECT_EQ(cam.x, 30);
    g.game.keyUp(kRight);
    g.game.keyDown(kDown);
    g.game.step(5);
    EXPECT_EQ(cam.x, 25);
    EXPECT_EQ(cam.y, 5);
    g.game.keyUp(kLeft);
    g.game.keyUp(kDown);
    g.game.step();
    EXPECT_NE(text(c, "_debReadText1").find("\nCamera: 25, 5"), std::string::npos);

    // Shift and the mouse: the camera moves against the mouse.
    g.game.mouseTo(600, 400);
    g.game.mouseDown();
    g.game.step();
    EXPECT_TRUE(field(c, "_panning").asBool());
    g.game.mouseTo(610, 380);
    g.game.step();
    EXPECT_EQ(cam.x, 15);
    EXPECT_EQ(cam.y, 25);
    g.game.mouseUp();
    g.game.step();
    EXPECT_FALSE(field(c, "_panning").asBool());
    g.release(kShift);

    // Entities that the pan took out of view lose their marks.
    for (Entity* e : entities(c, "SCREEN_LIST"))
        EXPECT_TRUE(e->collideRect(e->x, e->y, cam.x, cam.y, Brim::width, Brim::height));

    // Resuming forgets the lists and the selection, whatever was selected.
    g.tap(kA);
    EXPECT_FALSE(entities(c, "SELECT_LIST").empty());
    g.tap(kToggle);
    EXPECT_FALSE(c->get_paused());
    EXPECT_TRUE(entities(c, "SELECT_LIST").empty());
    EXPECT_TRUE(entities(c, "SCREEN_LIST").empty());
    EXPECT_TRUE(entities(c, "ENTITY_LIST").empty());
}

// ---- Layer list ---------------------------------------------------------------------------------

TEST(ConsoleGame, LayerListShowsTheLayersInUseAndClicksDimThem) {
    PausedRun g;
    auto& c = g.console;
    auto layers = field(c, "LAYER_LIST").as<rt::Array>();
    ASSERT_EQ(layers->get_length(), 2);
    EXPECT_EQ(layers->get(0).asInt(), 0);
    EXPECT_EQ(layers->get(1).asInt(), 10);
    auto list = part<com::brimlet::debug::LayerList>(c, "_layerList");
    EXPECT_TRUE(list->get_visible());
    std::vector<com::brimlet::debug::Label*> labels;
    for (const auto& child : list->children())
        if (auto* l = dynamic_cast<com::brimlet::debug::Label*>(child.get())) labels.push_back(l);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->get_text(), "Layer: 0");
    EXPECT_EQ(labels[1]->get_text(), "Layer: 10");

    // The list is not on the stage, so the click the platform sends on a label is delivered to it.
    labels[0]->dispatchEvent(rt::make<nme::events::MouseEvent>(nme::events::MouseEvent::CLICK));
    EXPECT_DOUBLE_EQ(labels[0]->get_alpha(), 0.4);
    EXPECT_DOUBLE_EQ(labels[1]->get_alpha(), 1);

    // The output view hides it; resuming hides it too.
    g.clickButton("_butOutput");
    EXPECT_FALSE(list->get_visible());
    g.clickButton("_butDebug");
    EXPECT_TRUE(list->get_visible());
    g.tap(kToggle);
    EXPECT_FALSE(list->get_visible());
}

// ---- Window sizes and missing images ------------------------------------------------------------

// A developer's window, not full screen, that the stage follows (NO_SCALE).
void windowOf(ConsoleGame& g, int width, int height) {
    g.game.app.stage().set_displayState(nme::display::StageDisplayState::NORMAL);
    g.game.app.stage().set_scaleMode(nme::display::StageScaleMode::NO_SCALE);
    g.game.app.resizeWindow(width, height);
    g.game.step();
}

int channelSum(int rgb) { return red(rgb) + green(rgb) + blue(rgb); }

TEST(ConsoleGame, NarrowWindowAtEnableTakesTheNarrowLayout) {
    ConsoleGame g([](ConsoleGame& atTitle) { windowOf(atTitle, 400, 400); });
    auto& c = g.console;
    ASSERT_EQ(c->get_width(), 400);
    EXPECT_EQ(part<nme::display::Sprite>(c, "_fpsInfo")->get_parent(), nullptr);  // no timings
    EXPECT_EQ(field(c, "_logLines").asInt(), 40);                                  // 340 / 8.5
    EXPECT_EQ(part<nme::text::TextField>(c, "_logReadText1")->get_defaultTextFormat()->size.asInt(), 8);

    // The frame-rate panel's background is 120 wide (x 0 to 99 on the window), not 220.
    auto with = g.game.app.captureFrame();
    c->set_visible(false);
    auto without = g.game.app.captureFrame();
    c->set_visible(true);
    const int under = without->getPixel(95, 10);
    ASSERT_GT(channelSum(under), 60) << "too dark a spot to see the panel on";
    EXPECT_LE(channelSum(with->getPixel(95, 10)), channelSum(under) / 4 + 6);
    EXPECT_EQ(with->getPixel(150, 10), without->getPixel(150, 10));

    // The debug read-out is written at size 8.
    g.pause();
    auto read = part<nme::text::TextField>(c, "_debReadText1");
    EXPECT_EQ(read->getTextFormat()->size.asInt(), 8);

    // A later resize rebuilds the overlay at the new size; the lines and the track stay as chosen.
    g.game.app.resizeWindow(900, 700);
    g.game.step();
    auto back = part<nme::display::Bitmap>(c, "_back")->get_bitmapData();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_width(), 900);
    EXPECT_EQ(back->get_height(), 700);
    EXPECT_EQ(field(c, "_logLines").asInt(), 40);
    EXPECT_EQ(part<nme::geom::Rectangle>(c, "_logBarGlobal")->height, 340 - 8);
}

// Before the engine's first resize the window has no size: the console starts without an overlay
// and without log lines, and builds the overlay at the first real size.
TEST(ConsoleGame, WindowOfNoSizeAtEnableDoesNotFail) {
    ConsoleGame g([](ConsoleGame&) { Brim::windowWidth = Brim::windowHeight = 0; });
    auto& c = g.console;
    ASSERT_TRUE(field(c, "_enabled").asBool());
    EXPECT_FALSE(part<nme::display::Bitmap>(c, "_back")->get_bitmapData());
    EXPECT_EQ(field(c, "_logLines").asInt(), 0);
    for (int i = 0; i < 5; ++i) Brim::log("line", i);
    g.pause();
    c->set_debug(false);
    g.game.step(3);
    EXPECT_EQ(text(c, "_logReadText1"), "");

    Brim::windowWidth = 1280;
    Brim::windowHeight = 800;
    g.game.app.stage().dispatchEvent(rt::make<nme::events::Event>(nme::events::Event::RESIZE));
    auto back = part<nme::display::Bitmap>(c, "_back")->get_bitmapData();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_width(), 1280);
    // Opaque white inverted and halved: black at alpha 0.5 away from the logo.
    EXPECT_EQ(static_cast<unsigned>(back->getPixel32(5, 5)), 0x7F000000u);
}

// A window 68 high at enable leaves the scroll bar a track of no height: a drag on it (begun by name,
// since no press lands on it) leaves the scroll position where it was.
TEST(ConsoleGame, ScrollBarOfNoHeightKeepsItsPosition) {
    ConsoleGame g([](ConsoleGame& atTitle) { windowOf(atTitle, 640, 68); });
    auto& c = g.console;
    ASSERT_EQ(c->get_height(), 68);
    EXPECT_EQ(part<nme::geom::Rectangle>(c, "_logBarGlobal")->height, 0);
    for (int i = 0; i < 5; ++i) Brim::log("line", i);
    g.pause();
    c->set_debug(false);
    rt::setField(c, "_logScroll", 0.5);
    rt::setField(c, "_scrolling", true);
    g.game.mouseTo(16, 64);
    g.game.mouseDown();
    g.game.step();
    EXPECT_EQ(field(c, "_logScroll").asFloat(), 0.5);
    EXPECT_EQ(lines(text(c, "_logReadText1")).size(), 0u);  // no room for a line
    g.game.mouseUp();
    g.game.step();
    EXPECT_FALSE(field(c, "_scrolling").asBool());
}

// Console images whose files are gone load as nothing: the console still works, and the buttons
// without an image cannot be hovered or clicked.
TEST(ConsoleGame, MissingImagesLeaveTheirButtonsInert) {
    ConsoleGame g([](ConsoleGame& atTitle) {
        atTitle.dir.copyAssets("gfx");
        std::filesystem::remove(atTitle.dir.file("gfx/debug/console_step.png"));
        std::filesystem::remove(atTitle.dir.file("gfx/debug/console_logo.png"));
    });
    auto& c = g.console;
    ASSERT_TRUE(field(c, "_enabled").asBool());
    EXPECT_FALSE(part<nme::display::Bitmap>(c, "_butStep")->get_bitmapData());
    g.pause();
    auto& engine = g.game.engine();
    auto title = g.game.title();
    ASSERT_TRUE(title);
    const double x = title->titleText->x;
    // Where the step button would be: nothing runs.
    g.clickButton("_butStep");
    EXPECT_EQ(title->titleText->x, x);
    EXPECT_TRUE(engine.paused);
    // The overlay is the plain darkening, without a logo in the middle.
    auto frame = g.game.app.captureFrame();
    c->set_visible(false);
    auto plain = g.game.app.captureFrame();
    c->set_visible(true);
    const int over = frame->getPixel(640, 400), under = plain->getPixel(640, 400);
    EXPECT_NEAR(red(over), red(under) / 2.0, 2);
    EXPECT_NEAR(green(over), green(under) / 2.0, 2);
    // The play button still has its image and still works.
    g.clickButton("_butPlay");
    EXPECT_FALSE(engine.paused);
}

// An entity that left its scene while still in the console's list has no camera: it is off screen.
TEST(ConsoleGame, EntityThatLeftItsSceneIsOffScreen) {
    PausedRun g;
    auto& c = g.console;
    auto bar = g.loneBar();
    ASSERT_TRUE(bar);
    const auto before = entities(c, "SCREEN_LIST");
    ASSERT_EQ(std::count(before.begin(), before.end(), bar.get()), 1);
    g.game.scene()->remove(bar);
    g.game.scene()->updateLists();
    ASSERT_FALSE(bar->get_scene());
    c->updateEntityLists(false);
    const auto screen = entities(c, "SCREEN_LIST");
    EXPECT_EQ(std::count(screen.begin(), screen.end(), bar.get()), 0);
    EXPECT_EQ(screen.size(), before.size() - 1);
    c->renderEntities();
}

}  // namespace
