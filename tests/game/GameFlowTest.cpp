// The game from start to end, driven like a player would: the title screen, a run, the loss, the
// high-score file, Escape, and a working directory where the score cannot be saved.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Cursor.h"
#include "Doom.h"
#include "GameHarness.h"
#include "GameScene.h"
#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "nme/core/Platform.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "nme/media/SoundChannel.h"
#include "rt/Numbers.h"

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Scene;
using gametest::Game;
using gametest::WorkDir;

namespace {

const std::vector<std::string> kTaunts = {"DEATH",    "YOU HAVE FAILED",         "THE END",        "YOU LOSE",
                                          "YOU WIN",  "THANKS FOR PLAYING",      "WINNERS DON'T USE DRUGS",
                                          "MISSION FAILED", "TRY AGAIN", "GAME OVER"};

std::string textOf(const rt::Ref<com::brimlet::graphics::Text>& t) { return t ? t->text.toString() : "<none>"; }

std::vector<rt::Ref<Entity>> entitiesOf(const rt::Ref<Scene>& scene) {
    std::vector<rt::Ref<Entity>> out;
    for (rt::Ref<Entity> e = scene->get_first(); e; e = rt::getField(e, "_updateNext").as<Entity>()) out.push_back(e);
    return out;
}

template <class T>
std::vector<rt::Ref<T>> allOf(const rt::Ref<Scene>& scene) {
    std::vector<rt::Ref<T>> out;
    for (auto& e : entitiesOf(scene))
        if (auto t = rt::dynamicCast<T>(e)) out.push_back(t);
    return out;
}

rt::Ref<Cursor> cursorOf(const rt::Ref<Scene>& scene) {
    auto all = allOf<Cursor>(scene);
    return all.empty() ? nullptr : all.front();
}

int holdersOf(const rt::Ref<Scene>& scene, const rt::Ref<com::brimlet::Graphic>& g) {
    int n = 0;
    for (auto& e : entitiesOf(scene)) n += e->get_graphic() == g;
    return n;
}

// Puts the pointer where no bar will overlap the cursor after the bars' next move: the player
// who never loses.
void dodge(Game& g, int& mouse) {
    auto run = g.run();
    std::vector<std::pair<double, double>> danger;
    for (auto& bar : allOf<Doom>(run)) {
        const double y = bar->y + bar->speed * Brim::elapsed;
        if (y + 8 > 448 && y < 468) danger.emplace_back(bar->x, bar->x + 100);
    }
    // The cursor's hitbox for a pointer at m spans m - 6.5 to m + 8.5; keep 2 pixels clear.
    auto safe = [&](int m) {
        for (auto [a, b] : danger)
            if (m + 10.5 > a && m - 8.5 < b) return false;
        return true;
    };
    if (safe(mouse)) return;
    for (int d = 1; d < 1280; ++d) {
        for (int m : {mouse - d, mouse + d}) {
            if (m >= 8 && m <= 1271 && safe(m)) {
                mouse = m;
                g.mouseTo(m + 0.5);
                return;
            }
        }
    }
}

}  // namespace

// ---- Title screen -----------------------------------------------------------------------------

struct TitleCase {
    const char* name;
    enum { NoFile, Text, Folder, Pipe } file;
    std::string content;
    std::string shown;  // after "High Score: "
    bool readError;
};

class TitleScreen : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleScreen, ShowsTheStoredBestAsStored) {
    const TitleCase& c = GetParam();
    WorkDir dir;
    if (c.file == TitleCase::Text) dir.writeScore(c.content);
    if (c.file == TitleCase::Folder) {
        ASSERT_EQ(::mkdir(dir.file("highscore.txt").c_str(), 0755), 0);
    }
    if (c.file == TitleCase::Pipe) {
        ASSERT_EQ(::mkfifo(dir.file("highscore.txt").c_str(), 0600), 0);  // no writer ever comes
    }
    gametest::TraceLog trace;
    Game g;

    // Main asked for the title scene; it becomes current at the first step.
    auto title = rt::dynamicCast<TitleScene>(g.pending());
    ASSERT_TRUE(title);
    EXPECT_EQ(Brim::screen->width, 1280);
    EXPECT_EQ(Brim::screen->height, 800);
    EXPECT_EQ(title->titleText->x, 450);
    EXPECT_EQ(title->startText->x, 531);
    EXPECT_EQ(title->highScoreText->x, 520);
    EXPECT_EQ(title->highScoreText->y, 500);

    g.step();
    ASSERT_EQ(g.title(), title);
    EXPECT_EQ(textOf(title->titleText), "Quorvex");
    EXPECT_EQ(textOf(title->startText), "Click to start");
    EXPECT_EQ(textOf(title->highScoreText), "High Score: " + c.shown);
    EXPECT_EQ(trace.count("could not be read"), c.readError ? 1 : 0);
    EXPECT_FALSE(g.app.backend().cursorVisible()) << "the game draws its own pointer";
    EXPECT_FALSE(g.app.exitRequested());
    g.step(30);
    EXPECT_TRUE(g.app.captureFrame());
    if (std::string(c.name) == "NoFile") g.saveFrame("title");
}

INSTANTIATE_TEST_SUITE_P(
    Files, TitleScreen,
    ::testing::Values(TitleCase{"NoFile", TitleCase::NoFile, "", "0", false},
                      TitleCase{"Number", TitleCase::Text, "37", "37", false},
                      TitleCase{"NotANumber", TitleCase::Text, "abc", "abc", false},
                      TitleCase{"Untrimmed", TitleCase::Text, " 12\n", " 12\n", false},
                      TitleCase{"BinaryBytes", TitleCase::Text, std::string("4\0\xff\xfe", 4), std::string("4\0\xff\xfe", 4), false},
                      TitleCase{"Huge", TitleCase::Text, std::string(100000, '9'), std::string(64 * 1024, '9'), false},
                      TitleCase{"Unreadable", TitleCase::Folder, "", "0", true},
                      TitleCase{"NamedPipe", TitleCase::Pipe, "", "0", true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(TitleScreen, AScoreFileThatIsNotUtf8BlanksNoText) {
    WorkDir dir;
    dir.writeScore("\xff\xfe\xc3(1");
    Game g;
    g.step(3);
    auto title = g.title();
    ASSERT_TRUE(title);
    EXPECT_EQ(textOf(title->highScoreText), "High Score: \xff\xfe\xc3(1");
    for (const auto& text : {title->titleText, title->startText, title->highScoreText}) {
        auto field = rt::getField(text, "_field").as<nme::text::TextField>();
        EXPECT_GT(field->get_textWidth(), 0) << textOf(text);
        auto drawn = rt::make<nme::display::BitmapData>(rt::toInt(field->get_width()), rt::toInt(field->get_height()),
                                                        true, 0);
        drawn->draw(field);
        int ink = 0;
        for (int y = 0; y < drawn->get_height(); ++y)
            for (int x = 0; x < drawn->get_width(); ++x) ink += (unsigned(drawn->getPixel32(x, y)) >> 24) > 0x80;
        EXPECT_GT(ink, 50) << textOf(text);
    }
}

TEST(TitleScreen, DrawsSevenRandomNumbersPerStepInOrder) {
    WorkDir dir;
    Game g;
    g.step();
    auto title = g.title();
    ASSERT_TRUE(title);

    rt::setStatic(Brim::staticClass(), "_seed", 4242);
    gametest::ParkMiller expected(4242);
    for (int s = 0; s < 5; ++s) {
        double tx = title->titleText->x, ty = title->titleText->y;
        double sx = title->startText->x, sy = title->startText->y;
        double hx = title->highScoreText->x, hy = title->highScoreText->y;
        const int color = rt::toInt(std::floor(expected.next() * 0xFFFFFF + 0.5));
        auto j = [&] { return rt::toInt(expected.next() * 10) - 4.5; };
        tx += j(), ty += j(), sx += j(), sy += j(), hy += j(), hx += j();
        g.step();
        EXPECT_EQ(title->background->get_color(), color) << "step " << s;
        EXPECT_EQ(title->titleText->x, tx);
        EXPECT_EQ(title->titleText->y, ty);
        EXPECT_EQ(title->startText->x, sx);
        EXPECT_EQ(title->startText->y, sy);
        EXPECT_EQ(title->highScoreText->x, hx);
        EXPECT_EQ(title->highScoreText->y, hy);
        EXPECT_EQ(rt::getStatic(Brim::staticClass(), "_seed").asInt(), expected.seed()) << "exactly seven draws in step " << s;
    }
}

TEST(TitleScreen, ARunStartsAtTheStepAfterTheRelease) {
    WorkDir dir;
    Game g;
    g.step();
    g.mouseTo(300, 300);
    g.mouseDown();
    g.step(5);
    EXPECT_TRUE(g.title()) << "a press alone starts nothing";
    EXPECT_FALSE(g.pending());

    g.mouseUp();
    g.step();
    EXPECT_TRUE(g.title());
    EXPECT_TRUE(rt::dynamicCast<GameScene>(g.pending())) << "the release asks for a run";
    g.step();
    auto run = g.run();
    ASSERT_TRUE(run);
    EXPECT_TRUE(cursorOf(run)) << "begin added the cursor";
    EXPECT_EQ(textOf(run->scoreText), "0") << "the first update replaced \"Hi\"";
    EXPECT_TRUE(run->music->get_playing());
    EXPECT_EQ(run->deathTextArray->get_length(), 10);
}

TEST(TitleScreen, EscapeQuitsAlsoInTheStepOfARelease) {
    WorkDir dir;
    Game g;
    g.step(3);
    EXPECT_FALSE(g.app.exitRequested());
    g.mouseDown();
    g.mouseUp();
    g.keyDown(27);
    g.step();
    EXPECT_TRUE(rt::dynamicCast<GameScene>(g.pending()));
    EXPECT_TRUE(g.app.exitRequested());
}

// ---- A run ------------------------------------------------------------------------------------

TEST(Run, TimelineOfAPlayerWhoNeverLoses) {
    WorkDir dir;
    Game g;
    rt::setStatic(Brim::staticClass(), "_seed", 777);
    int mouse = 640;
    g.mouseTo(mouse + 0.5);
    g.startRun();  // the run's first step has run
    auto run = g.run();
    ASSERT_TRUE(run);

    int firstBar = 0, speedFull = 0, addTimeFloor = 0, spawns = 0;
    std::vector<int> colorChanges, musicRestarts;
    int color = run->background->get_color();
    auto musicChannel = [&] { return rt::getField(run->music, "_channel").asObject(); };
    auto channel = musicChannel();
    double lastAddTimer = run->addTimer;
    for (int k = 2; k <= 1000; ++k) {
        dodge(g, mouse);
        g.step();
        ASSERT_EQ(g.run(), run) << "the run ended at step " << k;
        ASSERT_TRUE(run->playing) << "a bar hit the dodging player at step " << k;
        if (!firstBar && run->dooms->get_length() > 0) firstBar = k;
        if (!speedFull && run->speed == 1000) speedFull = k;
        if (!addTimeFloor && run->addTime == 0.07) addTimeFloor = k;
        if (run->background->get_color() != color) colorChanges.push_back(k);
        color = run->background->get_color();
        if (musicChannel() != channel) musicRestarts.push_back(k);
        channel = musicChannel();
        if (run->addTimer < lastAddTimer) ++spawns;
        lastAddTimer = run->addTimer;
        EXPECT_EQ(textOf(run->scoreText), rt::intToString(rt::toInt(std::floor(run->scoreTime)))) << "step " << k;
        EXPECT_EQ(run->speed, std::min(120.0 + k, 1000.0));
        if (k == 600) g.saveFrame("run");
    }
    EXPECT_EQ(firstBar, 18);
    EXPECT_EQ(speedFull, 880);
    EXPECT_EQ(addTimeFloor, 767);
    EXPECT_NEAR(run->scoreTime, 1000 / 60.0, 1e-9);
    EXPECT_EQ(textOf(run->scoreText), "16");
    EXPECT_EQ(colorChanges, (std::vector<int>{60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720, 780, 840,
                                              900, 960}));
    EXPECT_EQ(musicRestarts, std::vector<int>{960});
    EXPECT_TRUE(run->music->get_playing());

    // Bars come back from the pool and are listed once per spawn.
    EXPECT_EQ(run->dooms->get_length(), spawns);
    std::set<const rt::Object*> distinct;
    for (auto& d : run->dooms->values()) distinct.insert(d.asObject().get());
    EXPECT_LT(distinct.size(), std::size_t(spawns)) << "no bar was reused from the pool";
    for (auto& d : run->dooms->values()) EXPECT_EQ(d.as<Doom>()->speed, 1000);
}

TEST(Run, CursorAndBarPlacement) {
    WorkDir dir;
    Game g;
    g.startRun();
    auto run = g.run();
    auto cursor = cursorOf(run);
    ASSERT_TRUE(cursor);

    // The pointer is at the cursor's horizontal centre; the cursor stays on the screen.
    struct { double mouse, x; } moves[] = {{3.5, 0}, {100.5, 92.5}, {1279.5, 1264}};
    for (auto m : moves) {
        g.mouseTo(m.mouse);
        g.step();
        EXPECT_EQ(cursor->x, m.x) << "pointer at " << m.mouse;
        EXPECT_EQ(cursor->y, 450);
        EXPECT_EQ(run->cursorX, m.x);
    }

    // A bar is placed at the given x or, one time in four, aimed 8 pixels right of the cursor,
    // and always kept on the screen.
    auto seedFor = [](bool aimed) {
        for (int s = 1;; ++s) {
            gametest::ParkMiller p(s);
            if ((p.next() <= 0.25) == aimed) return s;
        }
    };
    auto bar = rt::dynamicCast<Doom>(run->create(Doom::staticClass(), false));
    struct { bool aimed; double cursorX, x, placed; } places[] = {
        {false, 500, -20, 0}, {false, 500, 5000, 1180}, {false, 500, 300, 300}, {true, 0, 300, 0},
        {true, 500, 300, 458}, {true, 1264, 300, 1180}};
    for (auto p : places) {
        run->cursorX = p.cursorX;
        rt::setStatic(Brim::staticClass(), "_seed", seedFor(p.aimed));
        auto placed = rt::callMethod(rt::Dynamic(bar), "init", {p.x});
        EXPECT_EQ(placed.asObject(), bar);
        EXPECT_EQ(bar->x, p.placed) << "aimed " << p.aimed << " x " << p.x;
        EXPECT_EQ(bar->y, -8);
    }
}

TEST(Run, ABarThatOnlyTouchesTheCursorDoesNotEndTheRun) {
    WorkDir dir;
    Game g;
    g.mouseTo(640.5);
    g.startRun();
    auto run = g.run();
    auto cursor = cursorOf(run);
    g.step();
    ASSERT_EQ(cursor->x, 632.5);

    // The scene gives every listed bar its speed; this one is not listed, so it stands still.
    auto bar = rt::dynamicCast<Doom>(run->add(rt::make<Doom>()));
    bar->speed = 0;
    bar->x = cursor->x + 1 - 100 + 0.5;  // its right end just inside the cursor's hitbox
    bar->y = 450 - 8;                    // its bottom edge on the cursor's top edge
    g.step(3);
    EXPECT_TRUE(run->playing);
    bar->y = 450 - 8 + 0.5;
    g.step();
    EXPECT_FALSE(run->playing);
}

TEST(Run, EscapeReturnsToTheTitleAndEscapeStillHeldThereQuits) {
    WorkDir dir;
    Game g;
    g.startRun();
    g.step(10);
    g.keyDown(27);
    g.step();
    auto run = g.run();
    ASSERT_TRUE(run);
    EXPECT_TRUE(rt::dynamicCast<TitleScene>(g.pending()));
    EXPECT_TRUE(run->playing);
    g.keyUp(27);
    g.step();
    EXPECT_TRUE(g.title()) << "the title is back at the next step";
    EXPECT_FALSE(g.app.exitRequested()) << "Escape was let go in time";
    EXPECT_FALSE(dir.readScore()) << "leaving a run is no loss: nothing is saved";
    g.step(5);
    EXPECT_FALSE(g.app.exitRequested());

    g.startRun();
    g.step(10);
    g.keyDown(27);
    g.step();
    EXPECT_FALSE(g.app.exitRequested());
    g.step();
    EXPECT_TRUE(g.title());
    EXPECT_TRUE(g.app.exitRequested()) << "Escape still held on the title's first update";
}

// ---- The loss and the high-score file ---------------------------------------------------------

// Holds the pointer still until a bar hits the cursor; scoreTime is pinned to `score` so the loss
// happens at that time. Returns false when no bar hit within the limit.
bool loseAt(Game& g, double score, int limit = 4000) {
    g.mouseTo(640.5);
    g.startRun();
    auto run = g.run();
    for (int k = 0; k < limit && run->playing; ++k) {
        run->scoreTime = score;
        g.step();
    }
    return !run->playing;
}

struct LossCase {
    const char* name;
    double scoreTime;
    std::optional<std::string> stored;
    std::string after;  // the file's text after the loss
    bool holdsNoNumber = false;  // the stored text blocks every save, and one line says so
};

class Loss : public ::testing::TestWithParam<LossCase> {};

TEST_P(Loss, SavesABetterScoreThenTauntsAndReturnsToTheTitle) {
    const LossCase& c = GetParam();
    WorkDir dir;
    if (c.stored) dir.writeScore(*c.stored);
    gametest::TraceLog trace;
    Game g;
    ASSERT_TRUE(loseAt(g, c.scoreTime));
    auto run = g.run();
    ASSERT_TRUE(run);
    EXPECT_EQ(dir.readScore(), c.after);
    if (c.scoreTime == 12.5) {
        EXPECT_EQ(textOf(run->scoreText), "12") << "the display truncates";
    }

    // The loss step: the bars stop, the music stops and the loss sound plays.
    ASSERT_TRUE(run->deathText);
    auto taunt = textOf(run->deathText);
    EXPECT_NE(std::find(kTaunts.begin(), kTaunts.end(), taunt), kTaunts.end()) << taunt;
    for (auto& d : run->dooms->values()) EXPECT_EQ(d.as<Doom>()->speed, 0);
    EXPECT_FALSE(run->music->get_playing());
    auto& mixer = g.app.platform().mixer();
    EXPECT_EQ(mixer.activeVoices(), 1) << "the loss sound, and nothing else";

    // The cursor still touches the stopped bar: every step loses again, with the same taunt, one
    // more sound and no new save.
    std::vector<double> cameraX;
    for (int k = 2; k <= 59; ++k) {
        g.step();
        cameraX.push_back(Brim::camera->x);
        ASSERT_EQ(g.run(), run);
        EXPECT_FALSE(g.pending()) << "step " << k << " after the loss";
        if (k == 20) g.saveFrame("taunt");
    }
    EXPECT_EQ(textOf(run->deathText), taunt);
    // Each loss queues one more entity for the text; the last one joins at the next step.
    EXPECT_EQ(holdersOf(run, run->deathText), 58);
    EXPECT_GT(mixer.activeVoices(), 1);
    EXPECT_EQ(dir.readScore(), c.after);
    EXPECT_GT(std::set<double>(cameraX.begin(), cameraX.end()).size(), 10u) << "the camera shakes";
    EXPECT_EQ(trace.count("The score was not saved: \"highscore.txt\" holds no number"), c.holdsNoNumber ? 1 : 0)
        << "once for the whole loss, however often it repeats";

    g.step();  // the 60th step asks for the title
    EXPECT_TRUE(rt::dynamicCast<TitleScene>(g.pending()));
    g.step();
    auto title = g.title();
    ASSERT_TRUE(title);
    EXPECT_EQ(textOf(title->highScoreText), "High Score: " + c.after);
    EXPECT_EQ(Brim::camera->x, 0) << "the title has a camera of its own";
    g.step(5);
    EXPECT_TRUE(g.app.captureFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Scores, Loss,
    ::testing::Values(LossCase{"NoFileHalfGoesUp", 12.5, std::nullopt, "13"},
                      LossCase{"BeatsTheStoredScore", 20.2, "13", "20"},
                      LossCase{"LowerThanStored", 14.4, "15", "15"},
                      LossCase{"EqualToStored", 14.4, "14", "14"},
                      LossCase{"StoredIsNotANumber", 12.5, "abc", "abc", true},
                      LossCase{"StoredIsEmpty", 12.5, "", "", true},
                      LossCase{"StoredIsHexadecimal", 9.6, "0x5", "10"},
                      LossCase{"StoredHasTrailingText", 3, " 7 seconds", " 7 seconds"},
                      LossCase{"StoredIsHuge", 30, "99999999999999999999", "99999999999999999999"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- When the score cannot be saved -----------------------------------------------------------

struct SaveFailure {
    const char* name;
    enum { FileSizeLimit, ReadOnlyFolder, FolderInTheWay, PipeInTheWay } kind;
};

class Unsaved : public ::testing::TestWithParam<SaveFailure> {};

// While it lives, no file can grow, and a write past the limit fails with an error instead of
// the signal; the tests after it share the process.
class NoFileGrowth {
public:
    NoFileGrowth() : _handler(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        struct rlimit lim = _saved;
        lim.rlim_cur = 0;
        _set = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~NoFileGrowth() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        ::signal(SIGXFSZ, _handler);
    }
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;
    bool set() const { return _set; }

private:
    struct rlimit _saved {};
    sighandler_t _handler;
    bool _set = false;
};

TEST_P(Unsaved, TheLossGoesOnAndOneLineSaysSo) {
    const SaveFailure& c = GetParam();
    WorkDir dir;
    if (c.kind == SaveFailure::ReadOnlyFolder) {
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    }
    if (c.kind == SaveFailure::FolderInTheWay) {
        ASSERT_EQ(::mkdir(dir.file("highscore.txt").c_str(), 0755), 0);
    }
    if (c.kind == SaveFailure::PipeInTheWay) {
        ASSERT_EQ(::mkfifo(dir.file("highscore.txt").c_str(), 0600), 0);
    }
    gametest::TraceLog trace;
    Game g;
    std::optional<NoFileGrowth> limit;
    if (c.kind == SaveFailure::FileSizeLimit) {
        limit.emplace();
        ASSERT_TRUE(limit->set());
    }
    ASSERT_TRUE(loseAt(g, 12.5));
    auto run = g.run();
    EXPECT_EQ(trace.count("The score was not saved"), 1);
    EXPECT_TRUE(run->deathText);
    EXPECT_FALSE(run->music->get_playing());
    g.step(60);
    EXPECT_EQ(trace.count("The score was not saved"), 1) << "the repeated loss does not repeat it";
    auto title = g.title();
    ASSERT_TRUE(title) << "the loss ran to its end";
    EXPECT_EQ(textOf(title->highScoreText), "High Score: 0");
    if (c.kind != SaveFailure::FolderInTheWay && c.kind != SaveFailure::PipeInTheWay) {
        EXPECT_FALSE(dir.readScore());
    }
    // Nothing half-written is left next to it either.
    int others = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        auto name = entry.path().filename().string();
        others += name != "gfx" && name != "sfx" && name != "font" && name != "highscore.txt";
    }
    EXPECT_EQ(others, 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, Unsaved,
                         ::testing::Values(SaveFailure{"FileSizeLimit", SaveFailure::FileSizeLimit},
                                           SaveFailure{"ReadOnlyFolder", SaveFailure::ReadOnlyFolder},
                                           SaveFailure{"FolderInTheWay", SaveFailure::FolderInTheWay},
                                           SaveFailure{"PipeInTheWay", SaveFailure::PipeInTheWay}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Broken asset files ---------------------------------------------------------------------

// With the bars' image deleted and the loss sound cut short, the game still plays, loses and
// returns to the title, and says once for each broken file what is wrong with it.
TEST(BrokenAssets, EachIsNamedOnceAndTheGameGoesOn) {
    WorkDir dir;
    dir.copyAssets("gfx");
    dir.copyAssets("sfx");
    ASSERT_TRUE(std::filesystem::remove(dir.file("gfx/Doom.png")));
    std::filesystem::resize_file(dir.file("sfx/dead.wav"), 40);  // cut inside the data chunk's header
    gametest::TraceLog trace;
    Game g;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(loseAt(g, 5)) << "the invisible bars still end the run";
        ASSERT_EQ(g.stepUntil([&] { return bool(g.title()); }, 200), 60) << "a whole loss, once a step";
    }
    EXPECT_EQ(trace.count("Cannot load"), 2);
    EXPECT_EQ(trace.count("Cannot load image \"gfx/Doom.png\": No such file or directory"), 1);
    EXPECT_EQ(trace.count("Cannot load sound \"sfx/dead.wav\": no data chunk"), 1);
}

TEST(Unsaved, ACrashDuringTheWriteLeavesTheOldFileWhole) {
    WorkDir dir;
    dir.writeScore("5");
    const auto child = testsupport::runInChild([] {
        // The first byte of "13" is written, the second kills the process.
        Game g;
        struct rlimit lim {};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::signal(SIGXFSZ, SIG_DFL);
        loseAt(g, 12.5);
        return 3;
    });
    ASSERT_FALSE(child.exited) << "exit status " << child.status << "\n" << child.out;
    EXPECT_EQ(child.status, SIGXFSZ);
    EXPECT_EQ(dir.readScore(), "5");
    // Named after the dead writer; its number counts that process's saves, earlier tests' included.
    const std::string prefix = "highscore.txt.tmp-" + std::to_string(child.pid) + "-";
    std::string leftover;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) leftover = entry.path().filename().string();
    ASSERT_FALSE(leftover.empty()) << "the dead save's temporary is left";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(leftover)));

    // The next game reads it and saves over it as usual, and clears what the dead save left.
    Game g;
    g.step();
    EXPECT_EQ(textOf(g.title()->highScoreText), "High Score: 5");
    ASSERT_TRUE(loseAt(g, 12.5));
    EXPECT_EQ(dir.readScore(), "13");
    EXPECT_FALSE(std::filesystem::exists(dir.file(leftover)));
}

// Only temporaries of the high-score file's own naming whose writer is gone are cleared: a
// running writer's stays, and so does anything else, a link under such a name included.
TEST(Unsaved, ALossClearsOnlyTheLeftoversOfDeadSaves) {
    WorkDir dir;
    const pid_t gone = testsupport::runInChild([] { return 0; }).pid;
    ASSERT_GT(gone, 0);
    const std::string dead = std::to_string(gone), running = std::to_string(::getppid());
    const std::string target = dir.file("elsewhere.txt");
    std::ofstream(target) << "keep";

    enum Kind { File, HoursOld, Link };
    struct Entry {
        std::string name;
        Kind kind;
        bool cleared;
    };
    const std::vector<Entry> entries = {
        {"highscore.txt.tmp-" + dead + "-0", File, true},
        {"highscore.txt.tmp-" + dead + "-4294967295", File, true},
        {"highscore.txt.tmp-" + running + "-0", File, false},     // its writer may still be at it
        {"highscore.txt.tmp-" + running + "-1", HoursOld, true},  // no save takes that long: a reused PID
        {"highscore.txt.tmp-" + dead + "-1", Link, false},        // not ours, nor is what it points to
        {"highscore.txt.tmp-" + dead, File, false},
        {"highscore.txt.tmp-" + dead + "-1-2", File, false},
        {"highscore.txt.tmp-0-0", File, false},
        {"highscore.txt.tmp--" + dead + "-0", File, false},
        {"highscore.txt.tmp-" + dead + "-0.bak", File, false},
        {"other.txt.tmp-" + dead + "-0", File, false},
    };
    for (const auto& e : entries) {
        const std::string path = dir.file(e.name);
        if (e.kind == Link) {
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << e.name;
            continue;
        }
        std::ofstream(path) << "1";
        if (e.kind == HoursOld) {
            const struct timespec times[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
    }

    Game g;
    ASSERT_TRUE(loseAt(g, 12.5));
    EXPECT_EQ(dir.readScore(), "13");
    for (const auto& e : entries) {
        struct stat st {};
        EXPECT_EQ(::lstat(dir.file(e.name).c_str(), &st) != 0, e.cleared) << e.name;
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}
