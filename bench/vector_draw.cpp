// Vector drawing through the compositor's coverage cache: one sprite drawn into a 1280 × 800
// frame, in four kinds of frame, taken in rounds (one of each per round, in turn) so that the
// shared machine's moods fall on all of them alike:
//   plain:   the cache off; cairo draws every fill and stroke (the reference);
//   changed: the first frame after the commands were recorded anew;
//   next:    the frame after that;
//   still:   a later frame, nothing changed.
// Scenarios, as the debug console draws them for 1,000 entities:
//   marks:    an outline and an origin mark per entity, the line colour alternating (2,000 strokes);
//   selected: the same marks, all selected: one colour, so one stroke of 2,000 rectangles;
//   panels:   the console's translucent panels and the log's scroll bar (wide fills).
// Counters: each kind's median frame time (this thread's CPU time, us), the median over rounds of
// each kind's time over the plain frame's in the same round (x_changed, x_next, x_still), and
// the heap allocations of the changed, next and still frames (allocs_changed, ...), which must
// be none, but for cairo's fill of the panels' new curved shapes on the changed frame.
//   build/bench/bench_vector_draw

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "AllocationCount.h"
#include "Measure.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/render/CoverageCache.h"

using nme::display::Graphics;

namespace {

constexpr int kWidth = 1280, kHeight = 800, kEntities = 1000;

// Where the console benchmark places its entities.
void marks(Graphics& g, bool allSelected) {
    int colour = -1;
    auto line = [&](int c) {
        if (c == colour) return;
        g.lineStyle(1, c);
        colour = c;
    };
    for (int i = 0; i < kEntities; ++i) {
        const double x = 20 + (i * 37) % (kWidth - 60), y = 40 + (i * 53) % (kHeight - 120);
        line(allSelected ? 0xFFFFFF : 0xFF0000);
        g.drawRect(x, y, 16, 16);
        line(allSelected ? 0xFFFFFF : 0x00FF00);
        g.drawRect(x - 3, y - 3, 6, 6);
    }
}

void panels(Graphics& g) {
    g.beginFill(0x000000, 0.5);
    g.drawRoundRect(0, 0, 300, 40, 20, 20);
    g.beginFill(0x000000, 0.75);
    g.drawRoundRect(kWidth - 220, 0, 220, 40, 20, 20);
    g.drawRect(0, 60, 420, 20);
    g.drawRect(0, 80, 440, kHeight - 120);
    g.drawRect(0, kHeight - 300, kWidth, 280);
    g.beginFill(0x202020, 1);
    g.drawRect(10, kHeight - 290, 12, 260);
    g.beginFill(0xFFFFFF, 1);
    g.drawRect(12, kHeight - 240.5, 8, 41.25);
    g.endFill();
}

enum Kind { Plain, Changed, Next, Still, Kinds };
constexpr const char* kKindNames[Kinds] = {"plain", "changed", "next", "still"};

// `changeAllocs`: what cairo still allocates to fill a changed frame's new shapes, which the
// frames after it reuse.
void run(benchmark::State& state, const std::function<void(Graphics&)>& record, long long changeAllocs = 0) {
    using nme::render::CoverageCache;
    auto frame = rt::make<nme::display::BitmapData>(kWidth, kHeight, false, int(0xFF203040));
    auto sprite = rt::make<nme::display::Sprite>();
    Graphics& g = *sprite->get_graphics();
    auto again = [&] {
        g.clear();
        record(g);
    };
    auto draw = [&] {
        const double t0 = bench::threadCpuMs();
        frame->draw(sprite);
        return (bench::threadCpuMs() - t0) * 1e3;
    };
    // Warm up: every vector at its working size.
    for (int i = 0; i < 3; ++i) {
        again();
        for (int k = 0; k < 3; ++k) draw();
    }
    std::vector<double> times[Kinds], ratios[Kinds];
    for (auto& v : times) v.reserve(1 << 16);
    for (auto& v : ratios) v.reserve(1 << 16);
    long long allocs = 0, kindAllocs[Kinds] = {};
    for (auto _ : state) {
        double t[Kinds];
        CoverageCache::setEnabled(false);
        t[Plain] = draw();
        CoverageCache::setEnabled(true);
        again();
        const long long a0 = bench::allocations();
        t[Changed] = draw();
        const long long a1 = bench::allocations();
        t[Next] = draw();
        const long long a2 = bench::allocations();
        t[Still] = draw();
        const long long a3 = bench::allocations();
        allocs += a3 - a0;
        kindAllocs[Changed] += a1 - a0;
        kindAllocs[Next] += a2 - a1;
        kindAllocs[Still] += a3 - a2;
        if (times[Plain].size() < times[Plain].capacity())
            for (int k = 0; k < Kinds; ++k) {
                times[k].push_back(t[k]);
                ratios[k].push_back(t[k] / t[Plain]);
            }
    }
    for (int k = 0; k < Kinds; ++k) {
        state.counters[std::string(kKindNames[k]) + "_us"] = bench::median(times[k]);
        if (k != Plain) state.counters[std::string("x_") + kKindNames[k]] = bench::median(ratios[k]);
        if (k != Plain)
            state.counters[std::string("allocs_") + kKindNames[k]] =
                double(kindAllocs[k]) / double(state.iterations());
    }
    if (changeAllocs == 0)
        bench::requireNoAllocations(state, "allocs", allocs, double(state.iterations()) * 3);
    else
        bench::requireAllocationsAtMost(state, "allocs", allocs, double(state.iterations()) * 3,
                                        changeAllocs * static_cast<long long>(state.iterations()),
                                        "cairo's fill of the changed frame's new curved shapes");
}

}  // namespace

static void BM_Marks(benchmark::State& state) {
    run(state, [](Graphics& g) { marks(g, false); });
}
static void BM_MarksSelected(benchmark::State& state) {
    run(state, [](Graphics& g) { marks(g, true); });
}
static void BM_Panels(benchmark::State& state) { run(state, panels, 9); }

BENCHMARK(BM_Marks)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
BENCHMARK(BM_MarksSelected)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
BENCHMARK(BM_Panels)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));

QUORVEX_BENCHMARK_MAIN()
