// The SDL backend in a real window. Each test starts its own virtual X server (Xvfb), runs the
// check program (platform/nme/demo/WindowCheck.cpp) on it through one presentation path, reads
// presented pixels back from the X server, moves the pointer through it, and asks the window to
// close as a window manager does. Every wait is for a condition, within the test's deadline.

#include "DisplayTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace displaytest;
constexpr int kStageW = 320, kStageH = 240;

enum class Layout { Plain, ShowAllResized, FullScreen };

struct WindowCase {
    const char* name;
    Layout layout;
    const char* acceleration;  // SDL_FRAMEBUFFER_ACCELERATION for the program; null: its own choice
    const char* path;          // the presentation path the program must report
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// Where the stage lies in a window of this size (SHOW_ALL: scaled to fit, centred, whole pixels).
struct Fit {
    double scale = 1, x = 0, y = 0;
    int left = 0, width = kStageW;
    Fit(int ww, int wh, bool showAll) {
        if (showAll) {
            scale = std::min(double(ww) / kStageW, double(wh) / kStageH);
            x = (ww - kStageW * scale) / 2;
            y = (wh - kStageH * scale) / 2;
        }
        left = int(std::lround(x));
        width = int(std::lround(kStageW * scale));
    }
    // The window column whose nearest stage column is the first at or after `sx`.
    int column(int sx) const { return left + int(std::ceil(double(sx) * width / kStageW - 0.5)); }
    int wy(double sy) const { return int(std::floor(y + (sy + 0.5) * scale)); }
};

struct Probe {
    int x, y;
    long rgb;
    const char* what;
};

class WindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowTest, ShowsTheStageFollowsThePointerAndCloses) {
    const WindowCase& c = GetParam();
    VirtualDisplay x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "Xvfb cannot start (" << why << "): no real-window test";

    std::vector<std::string> args{WINDOWCHECK};
    if (c.layout == Layout::ShowAllResized) args.push_back("showall");
    if (c.layout == Layout::FullScreen) args.push_back("fullscreen");
    std::vector<std::string> env{"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    env.push_back(lsanOptions());
    if (c.acceleration) env.push_back(std::string("SDL_FRAMEBUFFER_ACCELERATION=") + c.acceleration);
    Process program;
    ASSERT_TRUE(program.start(args, env, {"SDL_FRAMEBUFFER_ACCELERATION", "SDL_RENDER_DRIVER"}, 1, false, why)) << why;

    ASSERT_TRUE(program.waitForLine([](const std::string& l) { return l.rfind("window open ", 0) == 0; }))
        << "the window did not open:\n" << program.transcript();
    EXPECT_TRUE(program.waitForLine("window open 320x240 " + std::string(c.path), std::chrono::seconds(0)))
        << program.transcript();
    Window w = x.findViewable("windowcheck");
    ASSERT_NE(w, 0u) << "no window on the screen:\n" << program.transcript();

    int ww = kStageW, wh = kStageH;
    if (c.layout == Layout::ShowAllResized) {
        ww = 800;
        wh = 480;
        XResizeWindow(x.display(), w, unsigned(ww), unsigned(wh));
        XFlush(x.display());
    } else if (c.layout == Layout::FullScreen) {
        ww = kScreenW;
        wh = kScreenH;
    }
    int left = 0, top = 0, width = 0, height = 0;
    EXPECT_TRUE(waitFor([&] {
        x.geometry(w, left, top, width, height);
        return width == ww && height == wh;
    })) << "window " << width << "x" << height << ", expected " << ww << "x" << wh;
    if (c.layout == Layout::FullScreen) {
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
    }

    // The presented frame, read back from the X server: the stage, and black bars beside it.
    const Fit fit(ww, wh, c.layout != Layout::Plain);
    const int boxRow = fit.wy(50), stageRow = fit.wy(150), right = fit.left + fit.width;
    std::vector<Probe> probes{{fit.column(20), boxRow, 0xFF8800, "box's left column"},
                              {fit.column(20) - 1, boxRow, 0x336699, "left of the box"},
                              {fit.left, stageRow, 0x336699, "stage's left column"},
                              {right - 1, stageRow, 0x336699, "stage's right column"}};
    if (fit.left > 0) probes.push_back({fit.left - 1, stageRow, 0x000000, "left bar"});
    if (right < ww) probes.push_back({right, stageRow, 0x000000, "right bar"});
    std::vector<long> seen(probes.size(), -1);
    bool shown = waitFor([&] {
        for (std::size_t i = 0; i < probes.size(); ++i) seen[i] = x.pixel(w, probes[i].x, probes[i].y);
        for (std::size_t i = 0; i < probes.size(); ++i)
            if (seen[i] != probes[i].rgb) return false;
        return true;
    });
    for (std::size_t i = 0; i < probes.size() && !shown; ++i)
        if (seen[i] != probes[i].rgb)
            ADD_FAILURE() << probes[i].what << " at (" << probes[i].x << ", " << probes[i].y << "): " << std::hex << seen[i]
                      << ", expected " << probes[i].rgb;

    // A pointer move through the server reaches the stage as stage pixels.
    const int px = int(std::lround(fit.x + 40 * fit.scale)), py = int(std::lround(fit.y + 30 * fit.scale));
    auto atTarget = [](const std::string& l) {
        double sx = 0, sy = 0;
        return std::sscanf(l.c_str(), "mouse %lf %lf", &sx, &sy) == 2 && std::fabs(sx - 40) < 0.01 &&
               std::fabs(sy - 30) < 0.01;
    };
    bool moved = waitFor([&] {
        // From a neighbour pixel to the target, so each try is a real motion.
        XWarpPointer(x.display(), 0, w, 0, 0, 0, 0, px + 1, py);
        XWarpPointer(x.display(), 0, w, 0, 0, 0, 0, px, py);
        XFlush(x.display());
        return program.waitForLine(atTarget, std::chrono::milliseconds(500));
    });
    EXPECT_TRUE(moved) << "pointer at window (" << px << ", " << py << "), expected stage (40, 30):\n"
                       << program.transcript();

    x.requestClose(w);
    EXPECT_TRUE(program.waitForLine("closed")) << program.transcript();
    EXPECT_EQ(program.waitExit(), std::optional<int>(0)) << program.transcript();
}

const WindowCase kCases[] = {
    {"OwnChoice", Layout::Plain, nullptr, "surface"},  // no GPU under Xvfb
    {"SurfacePlain", Layout::Plain, "0", "surface"},
    {"SurfaceShowAllResized", Layout::ShowAllResized, "0", "surface"},
    {"SurfaceFullScreen", Layout::FullScreen, "0", "surface"},
    {"RendererPlain", Layout::Plain, "1", "renderer"},
    {"RendererShowAllResized", Layout::ShowAllResized, "1", "renderer"},
    {"RendererFullScreen", Layout::FullScreen, "1", "renderer"},
};

INSTANTIATE_TEST_SUITE_P(Paths, WindowTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// Started the way a user's shell may leave it: SDL_VIDEODRIVER set but empty asks for no driver,
// so the window shows on the display there is. On a machine without a sound card the sound
// library's own complaints stay off the terminal: one line of ours at most says sound is silent.
TEST(Startup, EmptyDriverVariableShowsTheWindowAndSoundSaysOneLineAtMost) {
    VirtualDisplay x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "Xvfb cannot start (" << why << "): no real-window test";
    Process program;
    const std::vector<std::string> env{"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=alsa",
                                       "SDL_FRAMEBUFFER_ACCELERATION=0", lsanOptions()};
    ASSERT_TRUE(program.start({"sh", "-c", "exec \"$0\" 2>&1", WINDOWCHECK}, env, {"WAYLAND_DISPLAY"}, 1, false, why))
        << why;
    ASSERT_TRUE(program.waitForLine([](const std::string& l) { return l.rfind("window open ", 0) == 0; }))
        << program.transcript();
    Window w = x.findViewable("windowcheck");
    EXPECT_NE(w, 0u) << "no window on the screen:\n" << program.transcript();
    if (w) x.requestClose(w);
    EXPECT_TRUE(program.waitForLine("closed")) << program.transcript();
    EXPECT_EQ(program.waitExit(), std::optional<int>(0)) << program.transcript();
    int ours = 0;
    for (const std::string& l : program.lines()) {
        EXPECT_NE(l.rfind("ALSA lib", 0), 0u) << l;
        for (const char* own : {"window open ", "mouse ", "closed", "frames "})
            if (l.rfind(own, 0) == 0) --ours;
        ++ours;
    }
    EXPECT_LE(ours, 1) << program.transcript();
}

// A 4 ms timer (the engine's fixed step) wakes the loop 250 times a second; the window's events
// are read once a frame, not at every wake.
TEST(Loop, ReadsTheWindowsEventsOnceAFrameBesideAFourMillisecondTimer) {
    VirtualDisplay x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "Xvfb cannot start (" << why << "): no real-window test";
    Process program;
    const std::vector<std::string> env{"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                       lsanOptions()};
    ASSERT_TRUE(program.start({WINDOWCHECK, "timer"}, env, {}, 1, false, why)) << why;
    ASSERT_TRUE(program.waitForLine([](const std::string& l) { return l.rfind("window open ", 0) == 0; }))
        << program.transcript();
    Window w = x.findViewable("windowcheck");
    ASSERT_NE(w, 0u) << program.transcript();
    program.readFor(std::chrono::milliseconds(1500));
    x.requestClose(w);
    long long frames = 0, pumps = 0, ticks = 0;
    EXPECT_TRUE(program.waitForLine([&](const std::string& l) {
        return std::sscanf(l.c_str(), "frames %lld pumps %lld ticks %lld", &frames, &pumps, &ticks) == 3;
    })) << program.transcript();
    EXPECT_GT(frames, 10) << program.transcript();
    EXPECT_GT(ticks, frames) << "the timer did not run at its own rate";
    // The first read comes before any frame; every other one with a frame.
    EXPECT_LE(pumps, frames + 2);
    EXPECT_GE(pumps, frames);
    EXPECT_EQ(program.waitExit(), std::optional<int>(0)) << program.transcript();
}

}  // namespace
