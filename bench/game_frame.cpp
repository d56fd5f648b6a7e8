// One frame of the real game on the HARDWARE path: one engine step and render, then the stage
// composited and handed to a window as the SDL backend does it, through the window's own surface
// (SDL's dummy video driver gives a real one without a display). The title scene, and the game
// scene with 40 bars falling. The argument is the window: 0 composites into a frame and stops
// there (no window), 1280 is a 1280 x 800 window (a plain copy), 1920 a full-screen 1920 x 1080
// one (scaled, with bars).
//
// Counters, per frame: frame_us (all of it), step_us (engine update and render), present_us
// (composite and hand-over), budget_pct (the frame as a share of 16.7 ms), and the heap
// allocations of the whole frame, of the step and of the present. No frame may make any, nor
// may the platform's round of a frame, pointer moves included (checked by the bench-smoke test).

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AllocationCount.h"
#include "ApplicationMain.h"
#include "Doom.h"
#include "GameScene.h"
#include "Main.h"
#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/backend/WindowPresenter.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/render/StageRenderer.h"
#include "rt/Reflect.h"

namespace fs = std::filesystem;
using com::brimlet::Brim;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kBudgetMs = 1000.0 / 60;

// Runs from a scratch copy of the asset folders so a lost run never writes next to the build.
class Game {
public:
    Game() {
        const char* env = std::getenv("QUORVEX_ASSETS");
        fs::path assets = env ? fs::path(env) : fs::canonical("/proc/self/exe").parent_path().parent_path() / "assets";
        std::string tmpl = (fs::temp_directory_path() / "quorvex-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        _dir = tmpl;
        for (const char* folder : {"gfx", "sfx", "font"}) fs::create_directory_symlink(assets / folder, _dir / folder);
        fs::current_path(_dir);
        app = std::make_unique<nme::backend::HeadlessApp>(1280, 800, 60, 0);
        ApplicationMain::main();
    }
    ~Game() {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            double before = rt::getField(Brim::engine, "_updateTime").asFloat();
            while (rt::getField(Brim::engine, "_updateTime").asFloat() == before) app->advance(1);
        }
    }

    std::unique_ptr<nme::backend::HeadlessApp> app;

private:
    fs::path _dir;
};

// The program keeps process-wide state (engine, input, render layers), as a real one does: one
// game for the whole process. The title is measured first, then a run is started once.
Game& game() {
    static Game g;
    return g;
}

// Where frames go: a window of the benchmark's size on SDL's dummy video driver, or (width 0)
// a frame of the stage's size with no window behind it.
class Output {
public:
    explicit Output(int width) {
        auto& app = *game().app;
        if (width == 0) {
            auto& stage = app.stage();
            _frame = rt::make<nme::display::BitmapData>(stage.get_stageWidth(), stage.get_stageHeight(), false,
                                                        int(0xFF000000));
            return;
        }
        const int height = width == 1280 ? 800 : 1080;
        // The game is full screen: its window is the desktop.
        app.backend().setDesktopSize(width, height);
        app.platform().updateStageSize();
        app.platform().viewport(_scale, _x, _y);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        _window = SDL_CreateWindow("bench", 0, 0, width, height, 0);
        if (_window)
            _presenter = std::make_unique<nme::backend::WindowPresenter>(
                _window, nme::backend::WindowPresenter::Path::Surface, false);
    }
    ~Output() {
        _presenter.reset();
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ready() const { return _frame || _presenter; }
    void present() {
        if (_presenter) {
            _presenter->present(game().app->stage(), _scale, _x, _y);
        } else {
            nme::render::renderStage(game().app->stage(), *_frame);
        }
    }

private:
    rt::Ref<nme::display::BitmapData> _frame;
    SDL_Window* _window = nullptr;
    std::unique_ptr<nme::backend::WindowPresenter> _presenter;
    double _scale = 1, _x = 0, _y = 0;
};

// Times one frame: `update` (the engine's step and render), then the present.
class FrameMeter {
public:
    template <class Update>
    void frame(Output& out, Update&& update) {
        auto t0 = Clock::now();
        long long a0 = bench::allocations();
        update();
        auto t1 = Clock::now();
        long long a1 = bench::allocations();
        out.present();
        auto t2 = Clock::now();
        _stepMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        _presentMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        _allocs += bench::allocations() - a0;
        _stepAllocs += a1 - a0;
        _presentAllocs += bench::allocations() - a1;
    }
    void report(benchmark::State& state) const {
        using benchmark::Counter;
        auto perFrame = [](double v) { return Counter(v, Counter::kAvgIterations); };
        state.counters["frame_us"] = perFrame((_stepMs + _presentMs) * 1e3);
        state.counters["step_us"] = perFrame(_stepMs * 1e3);
        state.counters["present_us"] = perFrame(_presentMs * 1e3);
        state.counters["budget_pct"] = perFrame((_stepMs + _presentMs) * 100 / kBudgetMs);
        bench::requireNoAllocations(state, "allocs", _allocs, double(state.iterations()));
        state.counters["step_allocs"] = perFrame(double(_stepAllocs));
        state.counters["present_allocs"] = perFrame(double(_presentAllocs));
    }

private:
    double _stepMs = 0, _presentMs = 0;
    long long _allocs = 0, _stepAllocs = 0, _presentAllocs = 0;
};

void engineStep() {
    Brim::engine->update();
    Brim::engine->render();
}

}  // namespace

static void BM_TitleSceneFrame(benchmark::State& state) {
    Game& g = game();
    if (!rt::dynamicCast<TitleScene>(Brim::get_scene())) g.step();
    if (!rt::dynamicCast<TitleScene>(Brim::get_scene())) {
        state.SkipWithError("no title screen");
        return;
    }
    Output out(int(state.range(0)));
    if (!out.ready()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // The window's buffers, once, and each of the two frames the presenter draws in turn.
    out.present();
    out.present();
    FrameMeter meter;
    for (auto _ : state) meter.frame(out, engineStep);
    meter.report(state);
}
BENCHMARK(BM_TitleSceneFrame)->Arg(0)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));

// The title's frames as the platform runs them (input, the engine's 4 ms timer, enter-frame, the
// present call), on the headless clock and without the composite: what the main loop itself costs
// and allocates per frame. Argument 1: the pointer moves every frame.
static void BM_TitleScenePlatformRound(benchmark::State& state) {
    Game& g = game();
    if (!rt::dynamicCast<TitleScene>(Brim::get_scene())) g.step();
    auto& backend = g.app->backend();
    if (state.range(0)) {
        // The platform's pointer event and the room of the input queue's two buffers are made
        // once, before.
        for (int i = 0; i < 2; ++i) {
            g.app->mouseMove(400 + i, 300);
            g.app->advance(16);
        }
    }
    long long frames0 = backend.framesPresented(), allocs0 = bench::allocations();
    int i = 0;
    for (auto _ : state) {
        if (state.range(0)) g.app->mouseMove(400 + (i % 200), 300);
        g.app->advance(i++ % 3 == 0 ? 16 : 17);
    }
    const long long allocs = bench::allocations() - allocs0;
    const double frames = double(backend.framesPresented() - frames0);
    state.counters["frames"] = frames;
    bench::requireNoAllocations(state, "allocs_per_frame", allocs, frames);
}
BENCHMARK(BM_TitleScenePlatformRound)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(1));

// The run with 40 bars on screen, begun once for the whole process.
rt::Ref<GameScene> barsRun() {
    Game& g = game();
    static std::vector<rt::Ref<Doom>> bars;
    auto run = rt::dynamicCast<GameScene>(Brim::get_scene());
    if (run) return run;
    if (!rt::dynamicCast<TitleScene>(Brim::get_scene())) g.step();
    // A click in the middle of the window, then the pointer to the stage's left edge.
    g.app->mouseDown(960, 540);
    g.app->mouseUp(960, 540);
    g.app->mouseMove(100, 540);
    g.step(2);
    run = rt::dynamicCast<GameScene>(Brim::get_scene());
    if (!run) return run;
    // 40 bars spread over the screen and out of the cursor's way (it sits at the left edge);
    // no new spawns, a steady speed, and a bar near the bottom goes back to the top, so every
    // frame draws the same load.
    run->addTimer = -1e12;
    for (int i = 0; i < 40; ++i) {
        auto bar = rt::dynamicCast<Doom>(run->create(Doom::staticClass()));
        bar->x = 100 + (i * 137) % 1080;
        bar->y = (i * 20) % 780;
        run->dooms->push(rt::Dynamic(bar));
        bars.push_back(bar);
    }
    g.step();
    return run;
}

void barsFrame(GameScene& run) {
    run.speed = 300;
    engineStep();
    for (std::size_t i = 0; i < run.dooms->size(); ++i)
        if (auto* bar = dynamic_cast<Doom*>(run.dooms->get(i).objectPointer()); bar && bar->y > 760) bar->y = -8;
}

// The score's first showing of each digit, and of each length up to five digits, makes what a
// changing text keeps (each glyph's coverage, room for the widest mask): frames that warm up,
// reported apart (warmup_allocs) and not checked. The score goes back to where it was.
long long warmUpScore(GameScene& run, Output& out) {
    const double kept = run.scoreTime;
    const long long before = bench::allocations();
    for (int digit = 0; digit <= 9; ++digit) {
        run.scoreTime = 11111.0 * digit + (digit == 0 ? 0 : 0.5);
        barsFrame(run);
        out.present();
    }
    for (double score : {7.0, 77.0, 777.0, 7777.0}) {
        run.scoreTime = score;
        barsFrame(run);
        out.present();
    }
    run.scoreTime = kept;
    barsFrame(run);
    out.present();
    return bench::allocations() - before;
}

// In the smoke run, enough frames to pass several changes of the score (once a second), the
// background's colour and the music's restart (every 16 s of play, counted over the runs).
void gameFrames(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);
    if (bench::smoke())
        b->Iterations(400);
    else
        b->MinTime(2);
}

static void BM_GameSceneFrame40Bars(benchmark::State& state) {
    auto run = barsRun();
    if (!run) {
        state.SkipWithError("no run began");
        return;
    }
    Output out(int(state.range(0)));
    if (!out.ready()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    out.present();
    const long long warmUp = warmUpScore(*run, out);
    FrameMeter meter;
    for (auto _ : state) meter.frame(out, [&] { barsFrame(*run); });
    meter.report(state);
    state.counters["warmup_allocs"] = double(warmUp);
    if (!run->playing) state.SkipWithError("a bar hit the cursor");
}
BENCHMARK(BM_GameSceneFrame40Bars)->Apply(gameFrames);

// The same frames with the score changing in every one of them: the score text laid out and
// its coverage put together again each frame.
static void BM_GameSceneScoreEveryFrame(benchmark::State& state) {
    auto run = barsRun();
    if (!run) {
        state.SkipWithError("no run began");
        return;
    }
    Output out(0);
    out.present();
    const long long warmUp = warmUpScore(*run, out);
    FrameMeter meter;
    for (auto _ : state) {
        run->scoreTime = std::fmod(run->scoreTime + 1, 100000.0);
        meter.frame(out, [&] { barsFrame(*run); });
    }
    meter.report(state);
    state.counters["warmup_allocs"] = double(warmUp);
    if (!run->playing) state.SkipWithError("a bar hit the cursor");
}
BENCHMARK(BM_GameSceneScoreEveryFrame)->Unit(benchmark::kMillisecond)->Iterations(bench::smoke() ? 300 : 2000);

// The run's frames as the platform runs them (the engine's timer, enter-frame, the present
// call) on the headless clock, with synthetic input of one kind in every frame, through the
// platform's event handling: none, pointer moves, keys, mouse buttons, the wheel, touches, a
// joystick, and all of them at once. The bars stay as in the frames above. Counted: allocations
// per frame, which must be none once each kind of input has been seen and the music has come
// to its end and started again (both in the warm-up). The music starts again every 16 s, at its
// end or just before it; the smoke run's frames span more than that. A joystick's axis moves
// carry a list of the axes; they are kept apart (joystick_axes) so a fault there shows by name.
enum class Input { None, Pointer, Keys, Buttons, Wheel, Touch, Joystick, All, JoystickAxes };
constexpr const char* kInputNames[] = {"none",     "pointer", "keys", "buttons",       "wheel",
                                       "touch",    "joystick", "all", "joystick_axes"};
constexpr int kSmokeRoundFrames = 1000;

static void BM_GamePlatformRound(benchmark::State& state) {
    Game& g = game();
    auto run = barsRun();
    if (!run) {
        state.SkipWithError("no run began");
        return;
    }
    auto& app = *g.app;
    auto& backend = app.backend();
    const auto input = Input(state.range(0));
    const std::vector<double> axes[2] = {{0.25, -0.5}, {-0.75, 0.5}};
    auto send = [&](int i) {
        const bool odd = i % 2 != 0;
        static constexpr Input every[] = {Input::Pointer, Input::Keys,  Input::Buttons,
                                          Input::Wheel,   Input::Touch, Input::Joystick};
        const bool all = input == Input::All;
        for (std::size_t k = 0; k < (all ? std::size(every) : 1); ++k) {
            const Input kind = all ? every[k] : input;
            switch (kind) {
                case Input::Pointer: app.mouseMove(100, 530 + i % 20); break;
                case Input::Keys:
                    if (odd) app.keyUp(32);
                    else app.keyDown(32, false, false, false, 32);
                    break;
                case Input::Buttons:
                    if (odd) app.mouseUp(100, 540);
                    else app.mouseDown(100, 540);
                    break;
                case Input::Wheel: app.wheel(odd ? 1 : -1); break;
                case Input::Touch:
                    if (i % 3 == 0) app.touchBegin(1, 200, 300);
                    else if (i % 3 == 1) app.touchMove(1, 210, 300);
                    else app.touchEnd(1, 210, 300);
                    break;
                case Input::JoystickAxes: app.joyAxis(0, axes[i % 2]); break;
                case Input::Joystick:
                    app.joyButton(0, 1, !odd);
                    app.joyHat(0, 0, odd ? 1 : 0, 0);
                    break;
                case Input::None:
                case Input::All: break;
            }
        }
    };
    long long musicRestarts = 0;
    auto frame = [&](int i) {
        run->speed = 300;
        send(i);
        const double musicTimer = run->musicTimer;
        app.advance(i % 3 == 0 ? 16 : 17);
        if (run->musicTimer < musicTimer) ++musicRestarts;
        for (std::size_t b = 0; b < run->dooms->size(); ++b)
            if (auto* bar = dynamic_cast<Doom*>(run->dooms->get(b).objectPointer()); bar && bar->y > 760) bar->y = -8;
    };
    // Each kind of event, its platform objects, the input queue's room and the engine's record
    // of typed keys (which grows to its longest), made once; then the music is let run to its
    // end (its restart held back) and started again, for what those keep.
    int i = 0;
    const long long warm0 = bench::allocations();
    for (; i < 240; ++i) frame(i);
    for (int n = 0; n < 1200 && run->music->get_playing(); ++n) {
        run->musicTimer = 0;
        frame(i++);
    }
    run->musicTimer = 15.9;
    for (int n = 0; n < 30; ++n) frame(i++);
    const long long warmUp = bench::allocations() - warm0;
    const long long frames0 = backend.framesPresented(), allocs0 = bench::allocations();
    musicRestarts = 0;
    for (auto _ : state) frame(i++);
    const long long allocs = bench::allocations() - allocs0;
    const double frames = double(backend.framesPresented() - frames0);
    state.SetLabel(kInputNames[state.range(0)]);
    state.counters["frames"] = frames;
    state.counters["warmup_allocs"] = double(warmUp);
    bench::requireNoAllocations(state, "allocs_per_frame", allocs, frames);
    state.counters["music_restarts"] = double(musicRestarts);
    if (!run->playing) state.SkipWithError("a bar hit the cursor");
}
BENCHMARK(BM_GamePlatformRound)
    ->DenseRange(0, int(Input::JoystickAxes))
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(bench::smoke() ? kSmokeRoundFrames : 3000);

QUORVEX_BENCHMARK_MAIN()
