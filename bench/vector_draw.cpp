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
//   panels:   the console's translucent panels and the log's scroll bar (wide fills);
//   fresh:    the marks of entities at fractional positions and sizes that change every round,
//             so that no shape is ever seen again: what taking coverage costs on its own;
//   fresh_selected: the same, all selected (one stroke of 2,000 rectangles over the frame).
// Counters: each kind's median frame time (this thread's CPU time, us), the median over rounds of
// each kind's time over the plain frame's in the same round (x_changed, x_next, x_still), and
// the heap allocations of each kind of frame (allocs_plain, allocs_changed, ...): cairo allocates
// once per stroke it draws; the cache's frames must allocate nothing, but for cairo's strokes of
// shapes never seen before.
//   build/bench/bench_vector_draw

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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

// Each rectangle at a fraction of a pixel (in cairo's 1/256 steps) and of a width no earlier one
// had: `serial` counts the rectangles drawn so far, across rounds.
void freshMarks(Graphics& g, bool allSelected, std::uint64_t& serial) {
    int colour = -1;
    auto line = [&](int c) {
        if (c == colour) return;
        g.lineStyle(1, c);
        colour = c;
    };
    auto rect = [&](double x, double y, double side) {
        const std::uint64_t n = serial++;
        const double fx = double(n & 255) / 256, fy = double((n >> 8) & 255) / 256, grow = double(n >> 16) / 256;
        g.drawRect(x + fx, y + fy, side + grow, side + grow);
    };
    for (int i = 0; i < kEntities; ++i) {
        const double x = 20 + (i * 37) % (kWidth - 60), y = 40 + (i * 53) % (kHeight - 120);
        line(allSelected ? 0xFFFFFF : 0xFF0000);
        rect(x, y, 16);
        line(allSelected ? 0xFFFFFF : 0x00FF00);
        rect(x - 3, y - 3, 6);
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

// `allNew`: every shape is new on the changed frame, drawn by cairo then and taken on the next,
// so those two may allocate what cairo allocates to draw them (once per stroke), as much as the
// plain frame; the still frame nothing.
void run(benchmark::State& state, const std::function<void(Graphics&)>& record, bool allNew = false) {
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
    // Warm up: every vector at its working size (shapes kept pile up for a few rounds before the
    // least recently used are dropped).
    for (int i = 0; i < 10; ++i) {
        again();
        for (int k = 0; k < 3; ++k) draw();
    }
    std::vector<double> times[Kinds], ratios[Kinds];
    for (auto& v : times) v.reserve(1 << 16);
    for (auto& v : ratios) v.reserve(1 << 16);
    long long allocs = 0, kindAllocs[Kinds] = {};
    for (auto _ : state) {
        double t[Kinds];
        // Recorded first, so that the plain frame draws what the changed frame draws.
        again();
        const long long p0 = bench::allocations();
        CoverageCache::setEnabled(false);
        t[Plain] = draw();
        CoverageCache::setEnabled(true);
        kindAllocs[Plain] += bench::allocations() - p0;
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
        state.counters[std::string("allocs_") + kKindNames[k]] =
                double(kindAllocs[k]) / double(state.iterations());
    }
    if (allNew) {
        bench::requireAllocationsAtMost(state, "allocs", allocs, double(state.iterations()) * 3,
                                        2 * kindAllocs[Plain], "cairo's strokes of the shapes drawn and taken");
        if (kindAllocs[Still] > 0) state.SkipWithError("the still frame allocated");
    } else {
        bench::requireNoAllocations(state, "allocs", allocs, double(state.iterations()) * 3);
    }
}

}  // namespace

static void BM_Marks(benchmark::State& state) {
    run(state, [](Graphics& g) { marks(g, false); });
}
static void BM_MarksSelected(benchmark::State& state) {
    run(state, [](Graphics& g) { marks(g, true); });
}
static void BM_Panels(benchmark::State& state) { run(state, panels); }
static void BM_Fresh(benchmark::State& state) {
    std::uint64_t serial = 0;
    run(state, [&](Graphics& g) { freshMarks(g, false, serial); }, true);
}
static void BM_FreshSelected(benchmark::State& state) {
    std::uint64_t serial = 0;
    run(state, [&](Graphics& g) { freshMarks(g, true, serial); }, true);
}

BENCHMARK(BM_Marks)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
BENCHMARK(BM_MarksSelected)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
BENCHMARK(BM_Panels)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
BENCHMARK(BM_Fresh)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
BENCHMARK(BM_FreshSelected)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));

QUORVEX_BENCHMARK_MAIN()
