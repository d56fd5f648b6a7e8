// The console demo (game/demo/ConsoleDemo.cpp) in a real window on a virtual X server of its own:
// the game runs with the console enabled; the toggle key, a click on the step button and the
// ending (Escape on the title screen, or the window closed) go through the X server as a user's
// would. The demo's report lines say when the console changes and how the random seed moves:
// every step of the title screen draws seven numbers from the engine's generator.

#include "DisplayTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace displaytest;

struct Frame {
    std::vector<std::uint32_t> rgb;
    int width = 0, height = 0;
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Frame grab(VirtualDisplay& x, Window w) {
    Frame f;
    f.rgb = x.capture(w, f.width, f.height);
    return f;
}

// Writes the frame to $QUORVEX_FRAMES_DIR/<name>.ppm when that is set, for a person to look at.
void keep(const Frame& f, const std::string& name) {
    const char* dir = std::getenv("QUORVEX_FRAMES_DIR");
    if (!dir || f.rgb.empty()) return;
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    for (std::uint32_t p : f.rgb) out << char(p >> 16) << char(p >> 8) << char(p);
}

int brightest(std::uint32_t rgb) { return int(std::max({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF})); }

// The brightest channel over the title and its prompt, where the console puts nothing of its own.
int brightestIn(const Frame& f) {
    int most = 0;
    for (int y = 100; y < 350; y += 2)
        for (int x = 380; x < 900; x += 2) most = std::max(most, brightest(f.at(x, y)));
    return most;
}

// The engine's generator: the seed after `draws` more numbers.
int advance(int seed, int draws) {
    for (int i = 0; i < draws; ++i) seed = int(std::fmod(seed * 16807.0, 2147483646.0));
    return seed;
}

std::vector<int> seeds(const Process& p) {
    std::vector<int> out;
    for (const auto& l : p.lines()) {
        int s = 0;
        if (std::sscanf(l.c_str(), "seed %d", &s) == 1) out.push_back(s);
    }
    return out;
}

enum class Ending { Escape, Close };
struct EndingCase {
    const char* name;
    Ending ending;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class ConsoleWindow : public testing::TestWithParam<EndingCase> {
protected:
    // xdotool on the test's own server: keys and the pointer as a user's.
    void xdo(const std::vector<std::string>& args) {
        Process tool;
        std::string why;
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(tool.start(argv, {"DISPLAY=" + x.name()}, {}, 1, true, why)) << why;
        ASSERT_EQ(tool.waitExit(), std::optional<int>(0)) << "xdotool " << args.front();
    }

    VirtualDisplay x;
    Process demo;
};

TEST_P(ConsoleWindow, TogglePausesStepRunsOneStepAndTheProgramEnds) {
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "Xvfb cannot start (" << why << "): no real-window test";
    std::vector<std::string> env{"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    env.push_back(lsanOptions());
    ASSERT_TRUE(demo.start({CONSOLE_DEMO, "--report"}, env, {}, 1, false, why, ASSETS_DIR)) << why;
    ASSERT_TRUE(demo.waitForLine("console running")) << demo.transcript();
    Window w = x.findViewable("Quorvex");
    ASSERT_NE(w, 0u) << "no window on the screen:\n" << demo.transcript();

    // Running: the title screen is drawn (its white title), and it changes its colour every step, so
    // two frames a moment apart differ.
    Frame running;
    ASSERT_TRUE(waitFor([&] {
        running = grab(x, w);
        ::usleep(200000);
        return !running.rgb.empty() && brightestIn(running) > 0xC0 && grab(x, w).rgb != running.rgb;
    })) << "the running game shows no title, or no change";
    keep(running, "console_window_running");

    xdo({"key", "grave"});
    ASSERT_TRUE(demo.waitForLine("console paused")) << demo.transcript();
    // Paused: the frame holds still, and the seed with it.
    Frame paused;
    ASSERT_TRUE(waitFor([&] {
        paused = grab(x, w);
        ::usleep(300000);
        return !paused.rgb.empty() && grab(x, w).rgb == paused.rgb;
    })) << "the paused frame keeps changing";
    keep(paused, "console_window_paused");
    // The demo says a frame's seed before its state, so every seed up to the pause is in.
    const auto before = seeds(demo);
    ASSERT_FALSE(before.empty());
    ::usleep(300000);
    demo.readFor(std::chrono::milliseconds(100));
    ASSERT_EQ(seeds(demo), before) << "the game ran on while paused";

    // The overlay halves the game's picture: the white title comes out grey at most.
    EXPECT_LE(brightestIn(paused), 0x81) << "the paused frame is not darkened";

    // The step button, where the demo says it is: a light icon (half transparent until hovered) on
    // the dark bar.
    int bx = -1, by = -1;
    for (const auto& l : demo.lines()) std::sscanf(l.c_str(), "step button %d %d", &bx, &by);
    ASSERT_GE(bx, 0) << demo.transcript();
    int light = 0;
    for (int dx = -6; dx <= 6; ++dx) light = std::max(light, brightest(paused.at(bx + dx, by)));
    EXPECT_GT(light, 0x60) << "no step button at (" << bx << ", " << by << ")";

    // A click on it runs exactly one step: one new seed, seven draws on. The button is let go
    // only once that step has run, as a hand does: a press and release that reach the program
    // before the same step would also be a release for the title screen, which starts a run.
    xdo({"mousemove", std::to_string(bx), std::to_string(by)});
    xdo({"mousedown", "1"});
    ASSERT_TRUE(demo.waitForLine([&](const std::string&) { return seeds(demo).size() > before.size(); }))
        << "the step button ran nothing:\n" << demo.transcript();
    xdo({"mouseup", "1"});
    ::usleep(500000);
    demo.readFor(std::chrono::milliseconds(100));
    const auto after = seeds(demo);
    ASSERT_EQ(after.size(), before.size() + 1) << demo.transcript();
    EXPECT_EQ(after.back(), advance(before.back(), 7)) << "not exactly one step of the title screen";

    std::optional<int> status;
    if (GetParam().ending == Ending::Escape) {
        // Escape quits from the running title screen.
        xdo({"key", "grave"});
        ASSERT_TRUE(demo.waitForLine([&](const std::string&) {
            return std::count(demo.lines().begin(), demo.lines().end(), "console running") >= 2;
        })) << demo.transcript();
        // Held until the program has ended: the title reads the key as held during a step, and a
        // press and release that both come before the next step are never seen down. A loaded
        // machine can hold the program off its steps for longer than any fixed hold.
        xdo({"keydown", "Escape"});
        status = demo.waitExit();
        xdo({"keyup", "Escape"});
    } else {
        x.requestClose(w);
        status = demo.waitExit();
    }
    EXPECT_EQ(status, std::optional<int>(0)) << demo.transcript();
}

INSTANTIATE_TEST_SUITE_P(Endings, ConsoleWindow,
                         testing::Values(EndingCase{"Escape", Ending::Escape}, EndingCase{"WindowClosed", Ending::Close}),
                         [](const testing::TestParamInfo<EndingCase>& i) { return std::string(i.param.name); });

}  // namespace
