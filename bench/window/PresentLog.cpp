// Writes the time of every frame handed to a window to the file named by PRESENT_LOG: a line
// "start <ns> <allocations>" when the program is loaded, then one line "<ns> <allocations>" per
// SDL_RenderPresent, SDL_UpdateWindowSurface or SDL_UpdateWindowSurfaceRects call, in
// CLOCK_MONOTONIC nanoseconds, with the heap allocations the process made so far (any thread, the C
// libraries' included: see MallocCount.h). Loaded with LD_PRELOAD by bench/window_usage.sh, so
// every build of the game is measured the same way without code of its own for it.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../MallocCount.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Rect;

namespace {

int g_log = -1;

long long nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void note(const char* prefix) {
    if (g_log < 0) return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%s%lld %lld\n", prefix, nowNs(), bench::allocations());
    if (n > 0 && ::write(g_log, line, size_t(n)) < 0) g_log = -1;
}

__attribute__((constructor)) void openLog() {
    if (const char* path = std::getenv("PRESENT_LOG")) g_log = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    note("start ");
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto next = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    next(renderer);
    note("");
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    int rc = next(window);
    note("");
    return rc;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto next = real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    int rc = next(window, rects, count);
    note("");
    return rc;
}
