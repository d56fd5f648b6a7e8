// The game started from a folder that does not hold its assets, in a real window on a virtual X
// server of its own: the build's game from an empty folder and from the repository's root, and
// the installed game from an empty folder. Each finds its assets beside itself: the title's
// backdrop shows, and no asset fails to load.

#include "DisplayTestSupport.h"
#include "ProgramSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace displaytest;
using programtest::installedPrefix;
using programtest::Scratch;
namespace fs = std::filesystem;

enum class Program { Built, Installed };
enum class Start { EmptyFolder, RepositoryRoot };

struct StartCase {
    const char* name;
    Program program;
    Start start;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartedElsewhere : public testing::TestWithParam<StartCase> {};

// The brightest channel in a band above the title's texts, where only the backdrop is drawn.
int backdropBrightness(VirtualDisplay& x, Window w) {
    int width = 0, height = 0;
    const auto rgb = x.capture(w, width, height);
    int most = 0;
    for (int y = 20; y < std::min(150, height); y += 4)
        for (int px = 20; px < width - 20; px += 4) {
            const std::uint32_t p = rgb[std::size_t(y) * std::size_t(width) + std::size_t(px)];
            most = std::max({most, int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
        }
    return most;
}

TEST_P(StartedElsewhere, FindsItsAssetsBesideItself) {
    const StartCase& c = GetParam();
    VirtualDisplay x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "Xvfb cannot start (" << why << "): no real-window test";

    std::string program = QUORVEX;
    if (c.program == Program::Installed) {
        const fs::path& prefix = installedPrefix(why);
        ASSERT_FALSE(prefix.empty()) << why;
        program = (prefix / "bin/quorvex").string();
    }
    Scratch empty;
    const std::string workDir = c.start == Start::EmptyFolder ? empty.path().string() : SOURCE_DIR;

    Process game;
    const std::vector<std::string> env{"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                       lsanOptions()};
    ASSERT_TRUE(game.start({program}, env, {}, 1, false, why, workDir)) << why;
    Window w = x.findViewable("Quorvex");
    ASSERT_NE(w, 0u) << "no window on the screen:\n" << game.transcript();
    // The backdrop takes a new random tint every step; some tint within a few frames is bright.
    int seen = 0;
    EXPECT_TRUE(waitFor([&] {
        seen = std::max(seen, backdropBrightness(x, w));
        return seen > 0x40;
    })) << "the title's backdrop stays dark (" << seen << ")";
    x.requestClose(w);
    EXPECT_EQ(game.waitExit(), std::optional<int>(0)) << game.transcript();
    EXPECT_TRUE(game.lines().empty()) << "the game reported trouble:\n" << game.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StartedElsewhere,
    testing::Values(StartCase{"BuiltFromAnEmptyFolder", Program::Built, Start::EmptyFolder},
                    StartCase{"BuiltFromTheRepositoryRoot", Program::Built, Start::RepositoryRoot},
                    StartCase{"InstalledFromAnEmptyFolder", Program::Installed, Start::EmptyFolder}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
