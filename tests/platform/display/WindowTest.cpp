// The SDL backend in a real window. Each test starts its own virtual X server (Xvfb), runs the
// check program (platform/nme/demo/WindowCheck.cpp) on it through one presentation path, reads
// presented pixels back from the X server, moves the pointer through it, and asks the window to
// close as a window manager does. Every wait is for a condition, with a generous time limit.

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLimit = std::chrono::seconds(30);
constexpr int kScreenW = 1280, kScreenH = 800;
constexpr int kStageW = 320, kStageH = 240;

// Checks `ready` every 10 ms until it holds; false when `limit` passes first.
bool waitFor(const std::function<bool()>& ready, Clock::duration limit = kLimit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (Clock::now() >= end) return false;
        ::usleep(10000);
    }
}

// A child process; what it writes to the descriptor chosen at start is collected as lines.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { kill(); }

    // Runs `argv` (found on PATH) with this environment plus `setEnv` ("NAME=value") minus
    // `unsetEnv`; the child's descriptor `outFd` is the pipe read by lines(). Standard error is
    // kept unless `quiet`.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& setEnv,
               const std::vector<std::string>& unsetEnv, int outFd, bool quiet, std::string& why) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            why = std::strerror(errno);
            return false;
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv(*e);
            std::string key = kv.substr(0, kv.find('='));
            auto named = [&](const std::string& s) { return s == key || s.rfind(key + "=", 0) == 0; };
            if (std::none_of(setEnv.begin(), setEnv.end(), named) && std::none_of(unsetEnv.begin(), unsetEnv.end(), named))
                env.push_back(kv);
        }
        env.insert(env.end(), setEnv.begin(), setEnv.end());
        std::vector<char*> cargv, cenv;
        for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
        cargv.push_back(nullptr);
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], outFd);
        if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&_pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            _pid = -1;
            why = argv[0] + ": " + std::strerror(rc);
            return false;
        }
        _out = fds[0];
        return true;
    }

    // Waits for a line that `match` accepts (lines already read count too).
    bool waitForLine(const std::function<bool(const std::string&)>& match, Clock::duration limit = kLimit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            if (std::any_of(_lines.begin(), _lines.end(), match)) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(int(left))) return std::any_of(_lines.begin(), _lines.end(), match);
        }
    }
    bool waitForLine(const std::string& text, Clock::duration limit = kLimit) {
        return waitForLine([&](const std::string& l) { return l == text; }, limit);
    }

    // The exit status once the child ended within `limit`.
    std::optional<int> waitExit(Clock::duration limit = kLimit) {
        std::optional<int> result;
        waitFor(
            [&] {
                int status = 0;
                if (_pid <= 0 || ::waitpid(_pid, &status, WNOHANG) != _pid) return false;
                _pid = -1;
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            limit);
        while (readSome(0)) {
        }
        return result;
    }

    // Asks the child to end (Xvfb then removes its lock file), and forces it after a while.
    void kill() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            if (!waitExit(std::chrono::seconds(5))) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, nullptr, 0);
            }
            _pid = -1;
        }
        if (_out >= 0) ::close(_out);
        _out = -1;
    }

    const std::vector<std::string>& lines() const { return _lines; }
    std::string transcript() const {
        std::string all;
        for (const auto& l : _lines) all += "  | " + l + "\n";
        return all.empty() ? "  (nothing)\n" : all;
    }

private:
    // Reads what is there (waiting up to `ms`); false at end of output or when nothing came.
    bool readSome(int ms) {
        if (_out < 0) return false;
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(_out, buf, sizeof buf);
        if (n <= 0) {
            ::close(_out);
            _out = -1;
            return false;
        }
        _partial.append(buf, std::size_t(n));
        for (std::size_t nl; (nl = _partial.find('\n')) != std::string::npos;) {
            _lines.push_back(_partial.substr(0, nl));
            _partial.erase(0, nl + 1);
        }
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
    std::string _partial;
    std::vector<std::string> _lines;
};

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// An Xvfb server of its own on a display number it picks (no race with other servers), and a
// connection to it.
class VirtualDisplay {
public:
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    VirtualDisplay() = default;
    ~VirtualDisplay() {
        if (_display) XCloseDisplay(_display);
    }

    bool start(std::string& why) {
        std::string size = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
        if (!_server.start({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"}, {}, {}, 3, true, why))
            return false;
        if (!_server.waitForLine([](const std::string& l) { return !l.empty(); })) {
            why = "Xvfb gave no display number within " + std::to_string(kLimit.count()) + " s";
            return false;
        }
        _name = ":" + _server.lines().front();
        _display = XOpenDisplay(_name.c_str());
        if (!_display) {
            why = "cannot connect to Xvfb at " + _name;
            return false;
        }
        XSetErrorHandler(&ignoreXErrors);
        return true;
    }

    Display* display() const { return _display; }
    const std::string& name() const { return _name; }

    // The top-level window titled `title` once it is on screen.
    Window findViewable(const char* title) {
        Window found = 0;
        waitFor([&] {
            Window root = DefaultRootWindow(_display), parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(_display, root, &root, &parent, &children, &count)) return false;
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(_display, children[i], &name) && name && std::strcmp(name, title) == 0 &&
                    XGetWindowAttributes(_display, children[i], &a) && a.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
            return found != 0;
        });
        return found;
    }

    // The window's size, and its top-left corner on the screen.
    void geometry(Window w, int& x, int& y, int& width, int& height) {
        XWindowAttributes a{};
        XGetWindowAttributes(_display, w, &a);
        Window child;
        XTranslateCoordinates(_display, w, DefaultRootWindow(_display), 0, 0, &x, &y, &child);
        width = a.width;
        height = a.height;
    }

    // 0xRRGGBB at a window pixel, or -1 when it cannot be read.
    long pixel(Window w, int x, int y) {
        XImage* image = XGetImage(_display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return -1;
        long rgb = long(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return rgb;
    }

    // What a window manager sends when the user closes the window.
    void requestClose(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(_display, w, False, NoEventMask, &e);
        XFlush(_display);
    }

private:
    Process _server;
    std::string _name;
    Display* _display = nullptr;
};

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
    // In the sanitizer build: what system libraries keep is theirs.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    env.push_back(std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") + "suppressions=" + LSAN_SUPPRESSIONS);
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

}  // namespace
