// One frame of the real game at 1280 x 800 on the HARDWARE path: one engine step, one render and
// the stage composite into a frame, as a window shows it. The game scene with 40 bars falling,
// and the title scene. Reports the share of the 16.7 ms frame budget each uses.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ApplicationMain.h"
#include "Doom.h"
#include "GameScene.h"
#include "Main.h"
#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/render/StageRenderer.h"

namespace fs = std::filesystem;
using com::brimlet::Brim;

namespace {

constexpr double kBudgetMs = 1000.0 / 60;

// Runs from a scratch copy of the asset folders so a lost run never writes next to the build.
class Stage {
public:
    Stage() {
        const char* env = std::getenv("QUORVEX_ASSETS");
        fs::path assets = env ? fs::path(env) : fs::canonical("/proc/self/exe").parent_path().parent_path() / "assets";
        std::string tmpl = (fs::temp_directory_path() / "quorvex-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        _dir = tmpl;
        for (const char* folder : {"gfx", "sfx", "font"}) fs::create_directory_symlink(assets / folder, _dir / folder);
        fs::current_path(_dir);
        app = std::make_unique<nme::backend::HeadlessApp>(1280, 800, 60, 0);
        ApplicationMain::main();
        frame = rt::make<nme::display::BitmapData>(1280, 800, false, int(0xFF000000));
    }
    ~Stage() {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            double before = Brim::engine->_updateTime;
            while (Brim::engine->_updateTime == before) app->advance(1);
        }
    }
    // One step, one render, one composite.
    void frameOnce() {
        Brim::engine->update();
        Brim::engine->render();
        nme::render::renderStage(app->stage(), *frame);
    }

    std::unique_ptr<nme::backend::HeadlessApp> app;
    rt::Ref<nme::display::BitmapData> frame;

private:
    fs::path _dir;
};

// Per iteration: milliseconds, and that time as a share of the frame budget.
void report(benchmark::State& state) {
    using benchmark::Counter;
    const double n = double(state.iterations());
    state.counters["frame_ms"] = Counter(n / 1e3, Counter::kIsRate | Counter::kInvert);
    state.counters["budget_pct"] = Counter(n * kBudgetMs / 1e5, Counter::kIsRate | Counter::kInvert);
}

}  // namespace

// The program keeps process-wide state (engine, input, render layers), as a real one does: one
// game for the whole process. The title is measured first, then a run is started once.
Stage& game() {
    static Stage s;
    return s;
}

static void BM_TitleSceneFrame(benchmark::State& state) {
    Stage& s = game();
    if (!rt::dynamicCast<TitleScene>(Brim::_scene)) s.step();
    if (!rt::dynamicCast<TitleScene>(Brim::_scene)) {
        state.SkipWithError("no title screen");
        return;
    }
    for (auto _ : state) s.frameOnce();
    report(state);
}
BENCHMARK(BM_TitleSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_GameSceneFrame40Bars(benchmark::State& state) {
    Stage& s = game();
    static std::vector<rt::Ref<Doom>> bars;
    auto run = rt::dynamicCast<GameScene>(Brim::_scene);
    if (!run) {
        // A click in the middle of the window, then the pointer to the stage's left edge.
        s.app->mouseDown(960, 540);
        s.app->mouseUp(960, 540);
        s.app->mouseMove(100, 540);
        s.step(2);
        run = rt::dynamicCast<GameScene>(Brim::_scene);
        if (!run) {
            state.SkipWithError("no run began");
            return;
        }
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
        s.step();
    }
    for (auto _ : state) {
        run->speed = 300;
        s.frameOnce();
        for (auto& bar : bars)
            if (bar->y > 760) bar->y = -8;
    }
    if (!run->playing) state.SkipWithError("a bar hit the cursor");
    report(state);
}
BENCHMARK(BM_GameSceneFrame40Bars)->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
