// The built programs started as users start them, where no window is needed: without a display,
// with a driver asked for, without assets anywhere, and the installed engine's console assets.

#include "DisplayTestSupport.h"
#include "ProgramSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace displaytest;
using programtest::installedPrefix;
using programtest::Scratch;
namespace fs = std::filesystem;

// What a display or a driver could be chosen by.
const std::vector<std::string> kDisplayVars{"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR",
                                            "SDL_VIDEODRIVER"};

std::string transcriptOf(const Process& p) { return "its output:\n" + p.transcript(); }

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> env;  // besides none of kDisplayVars
    const char* tried;             // what the line says was tried
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

// Instead of running on unseen, the game says in one line that there is no display, what it tried
// and how to run it under a virtual one, and fails. That line is all it prints, on either stream:
// neither the sound system nor the Wayland client library, which on such a machine mostly
// complain too, says anything.
TEST_P(NoDisplay, OneLineSaysSoAndTheExitFails) {
    std::vector<std::string> env = GetParam().env;
    env.push_back(lsanOptions());
    Process game;
    std::string why;
    ASSERT_TRUE(game.start({"sh", "-c", "exec \"$0\" 2>&1", QUORVEX}, env, kDisplayVars, 1, false, why, ASSETS_DIR))
        << why;
    const auto status = game.waitExit();
    ASSERT_TRUE(status) << "still running without a display; " << transcriptOf(game);
    EXPECT_NE(*status, 0);
    ASSERT_EQ(game.lines().size(), 1u) << transcriptOf(game);
    EXPECT_EQ(game.lines()[0], std::string("Error : No display found (") + GetParam().tried +
                                   "): start it from a desktop session, or under a virtual display with: xvfb-run -a " +
                                   QUORVEX);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    testing::Values(NoDisplayCase{"NoneNamed", {}, "DISPLAY is not set"},
                    // A display number no server answers on.
                    NoDisplayCase{"NoneAnswers", {"DISPLAY=:65000"}, "DISPLAY=:65000 does not answer"},
                    // Set but empty: no driver asked for, not a driver that shows nothing.
                    NoDisplayCase{"EmptyDriver", {"SDL_VIDEODRIVER="}, "DISPLAY is not set"},
                    // A Wayland display named, with no runtime folder to find its socket in.
                    NoDisplayCase{"WaylandOnly",
                                  {"WAYLAND_DISPLAY=wayland-0"},
                                  "DISPLAY is not set, WAYLAND_DISPLAY=wayland-0 has no socket"}),
                         [](const auto& i) { return std::string(i.param.name); });

class AskedDriver : public testing::TestWithParam<const char*> {};

// A driver the user asks for is used, even one that shows nothing: the game runs its frames.
TEST_P(AskedDriver, IsHonoured) {
    Process demo;
    std::string why;
    ASSERT_TRUE(demo.start({CONSOLE_DEMO, "--report"},
                           {std::string("SDL_VIDEODRIVER=") + GetParam(), "SDL_AUDIODRIVER=dummy", lsanOptions()},
                           kDisplayVars, 1, false, why, ASSETS_DIR))
        << why;
    EXPECT_TRUE(demo.waitForLine("console enabled")) << transcriptOf(demo);
}

INSTANTIATE_TEST_SUITE_P(Drivers, AskedDriver, testing::Values("offscreen", "dummy"),
                         [](const auto& i) { return std::string(i.param); });

// A copy of the game with no assets beside it, started from an empty folder: one line names every
// folder it looked in, and the exit fails, before any window opens.
TEST(NoAssets, OneLineNamesTheFoldersLookedIn) {
    Scratch scratch;
    const fs::path bin = scratch.path() / "bin", work = scratch.path() / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::copy_file(QUORVEX, bin / "quorvex");
    Process game;
    std::string why;
    const std::vector<std::string> env{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", lsanOptions()};
    ASSERT_TRUE(game.start({(bin / "quorvex").string()}, env, {}, 1, false, why, work.string())) << why;
    const auto status = game.waitExit();
    ASSERT_TRUE(status) << "still running without its assets; " << transcriptOf(game);
    EXPECT_NE(*status, 0);
    ASSERT_EQ(game.lines().size(), 1u) << transcriptOf(game);
    EXPECT_EQ(game.lines()[0], "Error : Cannot find the game's assets (the folders gfx, font and sfx) in " +
                                   work.string() + ", " + (scratch.path() / "assets").string() + " or " +
                                   (scratch.path() / DATADIR / "quorvex").string());
}

// A program of its own, using the installed engine, enables the console without listing its
// assets: the engine finds its copies installed beside it.
TEST(InstalledEngine, FindsTheConsoleAssetsBesideIt) {
    std::string why;
    const fs::path& prefix = installedPrefix(why);
    ASSERT_FALSE(prefix.empty()) << why;
    Scratch work;
    Process check;
    // The installed libraries, not the build's that the check program was linked with.
    const std::vector<std::string> env{"LD_LIBRARY_PATH=" + (prefix / LIBDIR).string(), lsanOptions()};
    ASSERT_TRUE(check.start({CONSOLE_ASSETS_CHECK}, env, {}, 1, false, why, work.path().string())) << why;
    ASSERT_EQ(check.waitExit(), std::optional<int>(0)) << transcriptOf(check);
    ASSERT_EQ(check.lines().size(), 3u) << transcriptOf(check);
    EXPECT_EQ(check.lines()[0], "console assets " + (prefix / DATADIR / "brimlet").string());
    EXPECT_EQ(check.lines()[1], "images 6");
    EXPECT_NE(check.lines()[2], "font ") << "the console's font did not load";
    EXPECT_TRUE(fs::is_regular_file(prefix / DATADIR / "brimlet/font/04B_03__.ttf"));
}

}  // namespace
