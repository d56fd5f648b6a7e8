// Vector drawing through the compositor's coverage cache: one sprite drawn into a 1280 × 800
// frame, in four kinds of frame, taken in rounds (one of each per round, in turn) so that the
// shared machine's moods fall on all of them alike:
//   plain:   the cache off; cairo draws every fill and stroke (the reference);
//   changed: the first frame after the commands were recorded anew;
//   next:    the frame after that;
//   still:   the frame after that, nothing changed;
//   kept:    the first frame after the commands are fully kept (a draw takes only what the paints
//            it blends from kept runs pay for, so new content is taken over a few frames).
// Scenarios, as the debug console draws them for 1,000 entities:
//   marks:    an outline and an origin mark per entity, the line colour alternating (2,000 strokes);
//   selected: the same marks, all selected: one colour, so one stroke of 2,000 rectangles;
//   panels:   the console's translucent panels and the log's scroll bar (wide fills);
//   fresh:    the marks of entities at fractional positions and sizes that change every round,
//             so that no shape is ever seen again: what taking coverage costs on its own;
//   fresh_selected: the same, all selected (one stroke of 2,000 rectangles over the frame).
// Counters: each kind's median frame time (this thread's CPU time, us), the median over rounds of
// each kind's time over the plain frame's in the same round (x_changed, x_next, x_still,
// x_kept), and the heap allocations of each kind of frame (allocs_plain, allocs_changed, ...):
// cairo allocates once per stroke it draws; the cache's frames must allocate nothing, but for
// cairo's strokes of shapes not yet kept. And how the content came to be kept: keep_frame, the
// frame (1 for changed, 2 for next, 3 for still...) after which nothing was left to take;
// x_worst and x_mean, the dearest and the mean of the frames from next to that one (next alone
// when none is left after it), over the plain frame (medians over rounds).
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

enum Kind { Plain, Changed, Next, Still, Kept, Kinds };
constexpr const char* kKindNames[Kinds] = {"plain", "changed", "next", "still", "kept"};
// Past this many frames the content is taken as never fully kept.
constexpr int kMostFrames = 16;

// `allNew`: every shape is new on the changed frame, drawn by cairo then and taken over the next
// few, so each of those may allocate what cairo allocates to draw them (once per stroke), as much
// as the plain frame; the kept frame nothing.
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
    const CoverageCache& cache = g.coverageCache();
    std::vector<double> times[Kinds], ratios[Kinds], keepFrames, worst, mean;
    for (auto& v : times) v.reserve(1 << 16);
    for (auto& v : ratios) v.reserve(1 << 16);
    for (auto* v : {&keepFrames, &worst, &mean}) v->reserve(1 << 16);
    // allowed: what the plain frame allocates, once for each frame that may allocate as much.
    long long allocs = 0, allowed = 0, frames = 0, kindAllocs[Kinds] = {};
    bool neverKept = false;
    for (auto _ : state) {
        double t[Kinds];
        // Recorded first, so that the plain frame draws what the changed frame draws.
        again();
        const long long p0 = bench::allocations();
        CoverageCache::setEnabled(false);
        t[Plain] = draw();
        CoverageCache::setEnabled(true);
        const long long plainAllocs = bench::allocations() - p0;
        kindAllocs[Plain] += plainAllocs;
        long long a = bench::allocations();
        t[Changed] = draw();
        kindAllocs[Changed] += bench::allocations() - a;
        // Frames 2, 3, ... until one leaves nothing to take, and at least up to the still frame.
        int keptAfter = cache.deferredCount() == 0 ? 1 : 0, n = 2;
        double dearest = 0, sum = 0;
        for (;; ++n) {
            a = bench::allocations();
            const double time = draw();
            const long long made = bench::allocations() - a;
            if (n == 2) t[Next] = time, kindAllocs[Next] += made;
            if (n == 3) t[Still] = time, kindAllocs[Still] += made;
            allocs += made;
            if (keptAfter == 0 || n == 2) {
                dearest = std::max(dearest, time / t[Plain]);
                sum += time / t[Plain];
            }
            if (keptAfter == 0 && cache.deferredCount() == 0) keptAfter = n;
            if (n >= 3 && keptAfter > 0) break;
            if (n == kMostFrames) {
                neverKept = true;
                keptAfter = n;
                break;
            }
        }
        // The changed frame and frames 2..n may each allocate what the plain one does.
        allowed += n * plainAllocs;
        frames += n + 1;
        a = bench::allocations();
        t[Kept] = draw();
        kindAllocs[Kept] += bench::allocations() - a;
        if (times[Plain].size() < times[Plain].capacity()) {
            for (int k = 0; k < Kinds; ++k) {
                times[k].push_back(t[k]);
                ratios[k].push_back(t[k] / t[Plain]);
            }
            keepFrames.push_back(keptAfter);
            worst.push_back(dearest);
            mean.push_back(sum / std::max(keptAfter - 1, 1));
        }
    }
    for (int k = 0; k < Kinds; ++k) {
        state.counters[std::string(kKindNames[k]) + "_us"] = bench::median(times[k]);
        if (k != Plain) state.counters[std::string("x_") + kKindNames[k]] = bench::median(ratios[k]);
        state.counters[std::string("allocs_") + kKindNames[k]] =
                double(kindAllocs[k]) / double(state.iterations());
    }
    state.counters["keep_frame"] = bench::median(keepFrames);
    state.counters["x_worst"] = bench::median(worst);
    state.counters["x_mean"] = bench::median(mean);
    if (neverKept) state.SkipWithError("the content was not fully kept within the frames allowed");
    allocs += kindAllocs[Changed] + kindAllocs[Kept];
    if (allNew) {
        bench::requireAllocationsAtMost(state, "allocs", allocs, double(frames), allowed,
                                        "cairo's strokes of the shapes drawn and taken");
        if (kindAllocs[Kept] > 0) state.SkipWithError("the kept frame allocated");
    } else {
        bench::requireNoAllocations(state, "allocs", allocs, double(frames));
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
