#pragma once
// Real-window tests: a virtual X server (Xvfb) of the test's own, the program under test as a child
// process whose output is read line by line, and reads of presented pixels. Every wait is for a
// condition, and ends at the latest at the test's deadline.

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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace displaytest {

using Clock = std::chrono::steady_clock;
constexpr int kScreenW = 1280, kScreenH = 800;

// One deadline for the whole test rather than a fixed time per wait: the sanitizer build on a
// loaded machine runs every step many times slower than a quiet one does, and a window that took
// more than 30 s to open there failed a test that was only slow. The deadline comes well before
// ctest's TIMEOUT (180 s), so a program that hangs still fails the test with its transcript.
constexpr auto kBudget = std::chrono::seconds(150);
inline Clock::time_point& deadline() {
    static Clock::time_point d = Clock::now() + kBudget;
    return d;
}
inline Clock::duration untilDeadline() { return deadline() - Clock::now(); }

// Checks `ready` every 10 ms until it holds; false when `limit` passes first.
inline bool waitFor(const std::function<bool()>& ready, Clock::duration limit = untilDeadline()) {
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
    // kept unless `quiet`. The child starts in `workDir` when one is given.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& setEnv,
               const std::vector<std::string>& unsetEnv, int outFd, bool quiet, std::string& why,
               const std::string& workDir = {}) {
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
        if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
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
    bool waitForLine(const std::function<bool(const std::string&)>& match, Clock::duration limit = untilDeadline()) {
        const auto end = Clock::now() + limit;
        for (;;) {
            if (std::any_of(_lines.begin(), _lines.end(), match)) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(int(left))) return std::any_of(_lines.begin(), _lines.end(), match);
        }
    }
    bool waitForLine(const std::string& text, Clock::duration limit = untilDeadline()) {
        return waitForLine([&](const std::string& l) { return l == text; }, limit);
    }
    // Takes in what the child prints for `limit`, waiting for nothing in particular.
    void readFor(Clock::duration limit) {
        waitForLine([](const std::string&) { return false; }, limit);
    }

    // The exit status once the child ended within `limit`.
    std::optional<int> waitExit(Clock::duration limit = untilDeadline()) {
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

inline int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Whether the display tests must run here (QUORVEX_DISPLAY_REQUIRED=1, as CI sets it): a test
// that cannot start its X server then fails instead of passing as skipped.
inline bool displayRequired() {
    const char* v = std::getenv("QUORVEX_DISPLAY_REQUIRED");
    return v && *v && std::strcmp(v, "0") != 0;
}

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

    // Also sets the test's deadline, as the first thing every display test does. Where the display
    // tests are required, a server that cannot start fails the test (the caller then skips it).
    bool start(std::string& why) {
        deadline() = Clock::now() + kBudget;
        if (startServer(why)) return true;
        if (displayRequired()) ADD_FAILURE() << "Xvfb cannot start (" << why << "), and the display tests are required here";
        return false;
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

    // The whole window as 0xRRGGBB rows; empty when it cannot be read.
    std::vector<std::uint32_t> capture(Window w, int& width, int& height) {
        XWindowAttributes a{};
        std::vector<std::uint32_t> out;
        width = height = 0;
        if (!XGetWindowAttributes(_display, w, &a)) return out;
        XImage* image = XGetImage(_display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return out;
        width = a.width;
        height = a.height;
        out.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return out;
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
    bool startServer(std::string& why) {
        std::string size = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
        if (!_server.start({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"}, {}, {}, 3, true, why))
            return false;
        if (!_server.waitForLine([](const std::string& l) { return !l.empty(); })) {
            why = "Xvfb gave no display number";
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

    Process _server;
    std::string _name;
    Display* _display = nullptr;
};

#ifdef LSAN_SUPPRESSIONS
// For a program the test starts, in the sanitizer build: what system libraries keep is theirs, and
// is not listed at exit (the program's own output is what the tests read).
inline std::string lsanOptions() {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    return std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") + "suppressions=" + LSAN_SUPPRESSIONS +
           ":print_suppressions=0";
}
#endif

}  // namespace displaytest
