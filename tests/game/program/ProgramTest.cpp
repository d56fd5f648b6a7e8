// The built programs started as users start them, where no window is needed: without a display,
// and with a driver asked for.

#include "DisplayTestSupport.h"
#include "ProgramSupport.h"

#include <string>
#include <vector>

namespace {

using namespace displaytest;
using programtest::lsanOptions;

// What a display or a driver could be chosen by.
const std::vector<std::string> kDisplayVars{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

std::string transcriptOf(const Process& p) { return "its output:\n" + p.transcript(); }

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> env;  // besides none of kDisplayVars
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

// Instead of running on unseen, the game says in one line that there is no display and how to run
// it under a virtual one, and fails.
TEST_P(NoDisplay, OneLineSaysSoAndTheExitFails) {
    std::vector<std::string> env = GetParam().env;
    env.push_back(lsanOptions());
    Process game;
    std::string why;
    ASSERT_TRUE(game.start({QUORVEX}, env, kDisplayVars, 1, false, why, ASSETS_DIR)) << why;
    const auto status = game.waitExit();
    ASSERT_TRUE(status) << "still running without a display; " << transcriptOf(game);
    EXPECT_NE(*status, 0);
    ASSERT_EQ(game.lines().size(), 1u) << transcriptOf(game);
    EXPECT_EQ(game.lines()[0], std::string("Error : No display found: start it from a desktop session, or under a "
                                           "virtual display with: xvfb-run -a ") +
                                   QUORVEX);
}

INSTANTIATE_TEST_SUITE_P(Environments, NoDisplay,
                         testing::Values(NoDisplayCase{"NoneNamed", {}},
                                         // A display number no server answers on.
                                         NoDisplayCase{"NoneAnswers", {"DISPLAY=:65000"}}),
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

}  // namespace
