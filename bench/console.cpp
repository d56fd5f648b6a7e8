// One frame of the debug console while it is paused: its update, then the stage composited as a
// window shows it. 1,000 entities with hitboxes lie on screen, and the log holds 100 or 100,000
// lines: the log is never trimmed, so a frame must cost the same whatever its length.
//
//   debug   the debug view with the engine stopped (marks, debug read-out, layer list).
//   output  the output view while the scroll bar is dragged, so every frame lays the log out anew.
//
// Counters, per frame: frame_us, update_us (the console's update), render_us (the composite), in
// this thread's CPU time (the machine is shared: its wall clock counts other programs' turns too),
// and allocs (heap allocations of the whole frame), which must be none (checked by the
// bench-smoke test). The first frames of a view, which draw and keep the outlines, are not timed.
// The four cases run in rounds (--rounds=N, see Rounds.h); at the end, the debug view's frame_us
// over the output view's, per log length: the median of the per-round ratios.
//   build/bench/bench_console --benchmark_filter=paused --rounds=9
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "GameAssets.h"
#include "Measure.h"
#include "Rounds.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/utils/Input.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/installer/Assets.h"
#include "nme/render/StageRenderer.h"

namespace fs = std::filesystem;
using com::brimlet::Brim;

namespace {

constexpr int kWidth = 1280, kHeight = 800, kEntities = 1000;


// The console's images and font are the game's assets, read from the build's asset folder.
// A relative QUORVEX_ASSETS is taken from the folder the program started in, once: each case
// enters the folder again.
bool enterAssets() {
    static const fs::path assets = [] {
        const char* env = std::getenv("QUORVEX_ASSETS");
        std::error_code ec;
        return env ? fs::absolute(env, ec) : fs::canonical("/proc/self/exe").parent_path().parent_path() / "assets";
    }();
    std::error_code ec;
    fs::current_path(assets, ec);
    return !ec;
}

// kEntities plain 16 x 16 entities spread over the screen and its five layers, as a scene,
// with each entity also put in `out` when given.
rt::Ref<com::brimlet::Scene> markedScene(std::vector<rt::Ref<com::brimlet::Entity>>* out = nullptr) {
    auto scene = rt::make<com::brimlet::Scene>();
    for (int i = 0; i < kEntities; ++i) {
        auto e = rt::make<com::brimlet::Entity>();
        e->x = 20 + (i * 37) % (kWidth - 60);
        e->y = 40 + (i * 53) % (kHeight - 120);
        e->width = e->height = 16;
        e->set_layer(i % 5);
        scene->add(e);
        if (out) out->push_back(e);
    }
    return scene;
}

}  // namespace

static void pausedFrame(benchmark::State& state, int logLines, bool outputView) {
    if (!enterAssets()) {
        state.SkipWithError("no asset folder (set QUORVEX_ASSETS)");
        return;
    }
    // A fresh platform and engine for each case: the console keeps its log for its life.
    nme::backend::HeadlessApp app(kWidth, kHeight, 60, 0);
    nme::installer::Assets::install(gameAssets());
    rt::Ref<com::brimlet::Engine> engine;
    nme::Lib::create([&] { engine = rt::make<com::brimlet::Engine>(kWidth, kHeight, 60.0, true); }, kWidth, kHeight, 60, 0,
                     0, "bench");
    auto scene = markedScene();
    Brim::set_scene(scene);
    engine->update();
    engine->render();

    auto console = Brim::get_console();
    for (int i = 0; i < logLines; ++i) Brim::log("log line", i);
    console->enable();
    console->set_paused(true);
    if (outputView) {
        console->set_debug(false);
        // A press on the scroll bar's track, held for the whole run.
        app.mouseDown(16, 70);
        app.advance(0);
        console->update();
    }
    auto frame = rt::make<nme::display::BitmapData>(kWidth, kHeight, false, int(0xFF000000));
    // Unchanged outlines are taken into the compositor's cache on their second frame. The output
    // view is first scrolled down the whole track once: a text field keeps the room of the longest
    // text it has shown, and the run then shows no text it has not shown before.
    for (int i = 0; i < 2; ++i) {
        console->update();
        nme::render::renderStage(app.stage(), *frame);
    }
    for (int t = 0; outputView && t <= 700; ++t) {
        app.mouseMove(16, 64 + t);
        app.advance(0);
        console->update();
        nme::render::renderStage(app.stage(), *frame);
    }

    double updateMs = 0, renderMs = 0;
    long long allocs = 0;
    int i = 0;
    for (auto _ : state) {
        if (outputView) {
            // Down the track and back, one pixel a frame.
            const int t = i++ % 1400;
            app.mouseMove(16, 64 + (t < 700 ? t : 1400 - t));
            app.advance(0);
        }
        const long long a0 = bench::allocations();
        const double t0 = bench::threadCpuMs();
        console->update();
        const double t1 = bench::threadCpuMs();
        nme::render::renderStage(app.stage(), *frame);
        const double t2 = bench::threadCpuMs();
        allocs += bench::allocations() - a0;
        updateMs += t1 - t0;
        renderMs += t2 - t1;
    }
    using benchmark::Counter;
    auto perFrame = [](double v) { return Counter(v, Counter::kAvgIterations); };
    state.counters["frame_us"] = perFrame((updateMs + renderMs) * 1e3);
    state.counters["update_us"] = perFrame(updateMs * 1e3);
    state.counters["render_us"] = perFrame(renderMs * 1e3);
    bench::requireNoAllocations(state, "allocs", allocs, double(state.iterations()));
    if (!console->get_paused()) state.SkipWithError("the console did not stay paused");
    rt::setStatic(Brim::staticClass(), "_console", rt::Dynamic());
}

// ---- Frames that change ---------------------------------------------------------------------------
//
// The console's frames where something changes, each against the output view's frame in the same
// round: a round times kFramesPerSide output-view frames (the scroll bar dragged, as in the paused
// output case above), then kFramesPerSide frames of the scenario, on one platform, engine and
// console; five rounds in smoke mode. Per scenario:
// frame_us (its frame), output_us, ratio (the median of the per-round ratios) and allocs (heap
// allocations per timed frame of the scenario, which must be none).
//
//   released  the paused debug view's frame in which a rubber-band selection ends (all entities,
//             then none, in turn): the outlines are drawn anew
//   captured  the frame after it: the unchanged outlines are taken into the coverage cache
//   dragging  Shift-dragging all 1,000 entities, one pixel a frame
//   running   the game running behind the paused debug view (the play button), every entity
//             moved by the game each step
//   open      the console open, not paused, over the running game
//
//   build/bench/bench_console --benchmark_filter=Changing

namespace changing {

constexpr int kFramesPerSide = 6;

// One platform, engine, scene of kEntities entities and enabled console, and the frame a window shows.
struct Rig {
    nme::backend::HeadlessApp app{kWidth, kHeight, 60, 0};
    rt::Ref<com::brimlet::Engine> engine;
    rt::Ref<com::brimlet::Scene> scene;
    std::vector<rt::Ref<com::brimlet::Entity>> entities;
    rt::Ref<com::brimlet::debug::Console> console;
    rt::Ref<nme::display::BitmapData> frame;
    int track = 0;  // the output view's scroll position, in pixels down the track
    int cycle = 0;  // the scenario's own count of frames

    Rig() {
        nme::installer::Assets::install(gameAssets());
        nme::Lib::create([&] { engine = rt::make<com::brimlet::Engine>(kWidth, kHeight, 60.0, true); }, kWidth,
                         kHeight, 60, 0, 0, "bench");
        scene = markedScene(&entities);
        Brim::set_scene(scene);
        engine->update();
        engine->render();
        console = Brim::get_console();
        for (int i = 0; i < 100; ++i) Brim::log("log line", i);
        console->enable();
        console->set_paused(true);
        frame = rt::make<nme::display::BitmapData>(kWidth, kHeight, false, int(0xFF000000));
    }
    ~Rig() { rt::setStatic(Brim::staticClass(), "_console", rt::Dynamic()); }

    // The console's step as the engine's loop runs it, then the composite.
    void consoleStep() {
        console->update();
        com::brimlet::utils::Input::update();
    }
    void composite() { nme::render::renderStage(app.stage(), *frame); }
    void still() {
        consoleStep();
        composite();
    }
    // The game's own step and render around the console's, as one tick of the engine.
    void gameFrame() {
        engine->update();
        consoleStep();
        engine->render();
        composite();
    }
    // No button or key held, the engine stopped behind the paused console in the view asked for.
    void settle(bool debugView) {
        app.mouseUp(app.stage().get_mouseX(), app.stage().get_mouseY());
        app.keyUp(16);
        app.advance(0);
        still();
        if (!console->get_paused()) console->set_paused(true);
        engine->paused = true;
        console->set_debug(debugView);
        still();
        still();
    }
};

// The output view with its scroll bar held and dragged, down the track and back a pixel a frame.
void enterOutput(Rig& r) {
    r.settle(false);
    r.app.mouseDown(16, 70);
    r.app.advance(0);
    r.still();
}
// The platform's delivery of the move, untimed: the frame is the console's step and the composite.
void outputInput(Rig& r) {
    const int t = r.track++ % 1400;
    r.app.mouseMove(16, 64 + (t < 700 ? t : 1400 - t));
    r.app.advance(0);
}

// A press far from every entity's mark, then its release: over the whole screen (all selected)
// or where it was pressed (none).
void pressForSelection(Rig& r) {
    r.app.mouseMove(1275, 25);
    r.app.mouseDown(1275, 25);
    r.app.advance(0);
    r.still();
}
void releaseInput(Rig& r) {
    const bool all = r.cycle++ % 2 == 0;
    r.app.mouseMove(all ? 0 : 1275, all ? 799 : 25);
    r.app.mouseUp(all ? 0 : 1275, all ? 799 : 25);
    r.app.advance(0);
}

struct Scenario {
    const char* name;
    void (*enter)(Rig&);
    // What comes before the timed frame, untimed (the platform's delivery of input among it); may be none.
    void (*before)(Rig&);
    void (*timed)(Rig&);
    void (*after)(Rig&);
};

void enterDebug(Rig& r) { r.settle(true); }
void none(Rig&) {}

void enterDragging(Rig& r) {
    r.settle(true);
    r.app.keyDown(65);
    r.app.advance(0);
    r.still();
    r.app.keyUp(65);
    r.app.keyDown(16);
    r.app.mouseMove(600, 400);
    r.app.mouseDown(600, 400);
    r.app.advance(0);
    r.still();
}
void dragInput(Rig& r) {
    r.app.mouseMove(r.cycle++ % 2 == 0 ? 601 : 600, 400);
    r.app.advance(0);
}

void enterRunning(Rig& r) {
    r.settle(true);
    r.engine->paused = false;
    r.gameFrame();
}
// What the game does between ticks: every entity a pixel along, back and forth.
void moveAll(Rig& r) {
    const double dx = r.cycle++ % 2 == 0 ? 1 : -1;
    for (const auto& e : r.entities) e->x += dx;
}

void enterOpen(Rig& r) {
    r.settle(true);
    r.console->set_paused(false);
    r.gameFrame();
}
void openFrame(Rig& r) { r.gameFrame(); }

const Scenario kScenarios[] = {
    {"released", enterDebug,
     [](Rig& r) {
         pressForSelection(r);
         releaseInput(r);
     },
     [](Rig& r) { r.still(); }, [](Rig& r) { r.still(); }},
    {"captured", enterDebug,
     [](Rig& r) {
         pressForSelection(r);
         releaseInput(r);
         r.still();
     },
     [](Rig& r) { r.still(); }, none},
    {"dragging", enterDragging, dragInput, [](Rig& r) { r.still(); }, none},
    {"running", enterRunning, moveAll, [](Rig& r) { r.gameFrame(); }, none},
    {"open", enterOpen, none, openFrame, none},
};

}  // namespace changing

static void BM_ChangingConsoleFrame(benchmark::State& state) {
    using namespace changing;
    const Scenario& scenario = kScenarios[state.range(0)];
    state.SetLabel(scenario.name);
    if (!enterAssets()) {
        state.SkipWithError("no asset folder (set QUORVEX_ASSETS)");
        return;
    }
    Rig rig;
    // Once through each side before timing: text fields take the room of their longest text, and
    // the lists and caches their sizes.
    enterOutput(rig);
    for (int t = 0; t < 700; t += 5) {
        rig.app.mouseMove(16, 64 + t);
        rig.app.advance(0);
        rig.still();
    }
    for (int i = 0; i < 2; ++i) {
        scenario.enter(rig);
        for (int f = 0; f < 4; ++f) {
            scenario.before(rig);
            scenario.timed(rig);
            scenario.after(rig);
        }
    }

    std::vector<double> ratios;
    ratios.reserve(1 << 16);
    double outputMs = 0, scenarioMs = 0;
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        enterOutput(rig);
        double side = 0;
        for (int f = 0; f < kFramesPerSide; ++f) {
            outputInput(rig);
            const double t0 = bench::threadCpuMs();
            rig.still();
            side += bench::threadCpuMs() - t0;
        }
        outputMs += side;
        const double output = side;

        scenario.enter(rig);
        side = 0;
        for (int f = 0; f < kFramesPerSide; ++f) {
            scenario.before(rig);
            const long long a0 = bench::allocations();
            const double t0 = bench::threadCpuMs();
            scenario.timed(rig);
            side += bench::threadCpuMs() - t0;
            allocs += bench::allocations() - a0;
            scenario.after(rig);
        }
        scenarioMs += side;
        frames += kFramesPerSide;
        if (output > 0 && ratios.size() < ratios.capacity()) ratios.push_back(side / output);
    }
    using benchmark::Counter;
    const double n = double(frames);
    state.counters["frame_us"] = n > 0 ? scenarioMs * 1e3 / n : 0;
    state.counters["output_us"] = n > 0 ? outputMs * 1e3 / n : 0;
    state.counters["ratio"] = bench::median(ratios);
    state.counters["rounds"] = double(ratios.size());
    // Also as a line of its own: a run that fails the allocation check prints no counters.
    std::printf("%-9s frame %8.0f us, output view %6.0f us: ratio %.2f (median of %zu rounds), %.1f allocations a frame\n",
                scenario.name, state.counters["frame_us"].value, state.counters["output_us"].value, bench::median(ratios),
                ratios.size(), n > 0 ? double(allocs) / n : 0.0);
    bench::requireNoAllocations(state, "allocs", allocs, n);
}
BENCHMARK(BM_ChangingConsoleFrame)
    ->ArgName("scenario")
    ->DenseRange(0, int(std::size(changing::kScenarios)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::smoke() ? 5 : 40);

int main(int argc, char** argv) {
    bench::Rounds rounds(argc, argv);
    // A few dozen frames in smoke mode: enough to see what comes every few frames.
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond);
        if (bench::smoke()) b->Iterations(30);
    };
    for (const int log : {100, 100000})
        for (const bool output : {false, true})
            rounds.add("paused/log:" + std::to_string(log) + (output ? "/output" : "/debug"),
                       [log, output](benchmark::State& s) { pausedFrame(s, log, output); }, configure, "frame_us");
    rounds.registerAll();
    const std::string suffix = bench::smoke() ? "/iterations:30" : "";
    for (const char* log : {"100", "100000"})
        rounds.ratio(std::string("paused, log of ") + log + " lines: debug view / output view",
                     std::string("paused/log:") + log + "/debug" + suffix, std::string("paused/log:") + log + "/output" + suffix);
    return bench::runMain(argc, argv, &rounds);
}
