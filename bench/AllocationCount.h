#pragma once
// Counts heap allocations, for benchmarks that must allocate nothing per step or frame, and runs
// those checks as tests. What counts: every malloc, calloc, memalign, aligned_alloc,
// posix_memalign, valloc and pvalloc of the process, and every realloc to a non-zero size, from
// any thread; operator new comes through malloc. So the allocations of the C libraries (SDL,
// cairo, pixman, FreeType, the C library itself) and of SDL's own threads count as well as ours.
// The program's malloc family stands in for the C library's (glibc keeps its own under
// __libc_*). Under AddressSanitizer, which has its own malloc, the sanitizer's allocation hook
// counts the same calls instead. Include it in exactly one file of a benchmark program and end
// that file with QUORVEX_BENCHMARK_MAIN().
//
//   BENCHMARK(BM_Step)->MinTime(bench::minTime(2));
//   ...
//   long long before = bench::allocations();
//   for (auto _ : state) step();
//   bench::requireNoAllocations(state, "allocs_per_step", bench::allocations() - before, state.iterations());
//
// With QUORVEX_BENCH_SMOKE=1 in the environment (the `bench-smoke` ctests, see bench/CMakeLists.txt)
// every benchmark runs only briefly: enough to check the counts, not to time anything. The program
// exits non-zero when a run reported an error, a broken check included.

// The counting operator new pairs malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "MallocCount.h"

namespace bench {

inline bool smoke() {
    static const bool on = [] {
        const char* v = std::getenv("QUORVEX_BENCH_SMOKE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

// A benchmark's minimum running time: `seconds`, or a few milliseconds in smoke mode.
inline double minTime(double seconds) { return smoke() ? 0.005 : seconds; }

// Reports `count` allocations over `units` (steps, frames) as counter `name`, and fails the run
// when there were any. Call it after the timed loop: setting a counter allocates.
inline void requireNoAllocations(benchmark::State& state, const std::string& name, long long count, double units) {
    state.counters[name] = units > 0 ? double(count) / units : 0;
    if (count > 0) {
        const std::string why = name + ": " + std::to_string(count) + " heap allocations in " +
                                std::to_string(static_cast<long long>(units)) + " iterations, expected none";
        state.SkipWithError(why.c_str());
    }
}

// As requireNoAllocations, for a path that still allocates for a known reason, `why`: reports
// the count and fails only above `allowed`, so the count is seen and cannot grow unnoticed.
inline void requireAllocationsAtMost(benchmark::State& state, const std::string& name, long long count, double units,
                                     long long allowed, const char* why) {
    state.counters[name] = units > 0 ? double(count) / units : 0;
    if (count > allowed) {
        const std::string text = name + ": " + std::to_string(count) + " heap allocations in " +
                                 std::to_string(static_cast<long long>(units)) + " iterations, at most " +
                                 std::to_string(allowed) + " expected (" + why + ")";
        state.SkipWithError(text.c_str());
    }
}

// Sees every run as it is reported, then the end of them all: how a program prints figures
// drawn from several runs, such as ratios, after the table.
class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void run(const benchmark::BenchmarkReporter::Run&) {}
    virtual void finish() {}
};

// A reporter that remembers whether any run reported an error, so the program can fail.
template <class Base>
class FailureTracking : public Base {
public:
    using Base::Base;
    void ReportRuns(const std::vector<typename Base::Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) failed = true;
            if (listener) listener->run(run);
        }
        Base::ReportRuns(runs);
    }
    bool failed = false;
    RunListener* listener = nullptr;
};

// Google Benchmark's own main, but with a failing exit status when a run reported an error. It
// keeps --benchmark_format=json and --benchmark_counters_tabular (the deprecated csv prints as console).
inline int runMain(int argc, char** argv, RunListener* listener = nullptr) {
    std::string format = "console";
    bool tabular = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_format=", 0) == 0) format = arg.substr(19);
        if (arg == "--benchmark_counters_tabular" || arg == "--benchmark_counters_tabular=true") tabular = true;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bool failed = false;
    auto run = [&](auto& reporter) {
        reporter.listener = listener;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        failed = reporter.failed;
    };
    if (format == "json") {
        FailureTracking<benchmark::JSONReporter> reporter;
        run(reporter);
    } else {
        int options = benchmark::ConsoleReporter::OO_None;
        if (::isatty(STDOUT_FILENO)) options |= benchmark::ConsoleReporter::OO_Color;
        if (tabular) options |= benchmark::ConsoleReporter::OO_Tabular;
        FailureTracking<benchmark::ConsoleReporter> reporter(
            static_cast<benchmark::ConsoleReporter::OutputOptions>(options));
        run(reporter);
    }
    benchmark::Shutdown();
    if (listener) listener->finish();
    return failed ? 1 : 0;
}

}  // namespace bench

#define QUORVEX_BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return bench::runMain(argc, argv); }

#ifndef QUORVEX_ALLOCATION_COUNT_ASAN
// Through the counting malloc of MallocCount.h.
void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
