#pragma once
// Ratios that mean something on a shared machine: every case is registered once per round, and a
// round runs all cases back to back, so the two sides of a ratio are timed seconds apart, under the
// same load. A ratio is taken within each round; the median of those is printed, with the spread.
//
//   bench::Rounds rounds(argc, argv);                 // --rounds=N (default 7; 1 in smoke mode)
//   rounds.add("ours/identity", [](benchmark::State& s) { ... }, [](benchmark::internal::Benchmark* b) { b->Arg(1); });
//   ...
//   rounds.ratio("ours over plain", "ours/identity", "reference/avx2");   // a lower time is better
//   return bench::runMain(argc, argv, &rounds);
//
// Each case's value in a round is its time per iteration (this thread's CPU time, or wall-clock
// time for a case registered with UseRealTime), or a counter named with `measure`.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCount.h"
#include "Measure.h"

namespace bench {

class Rounds : public RunListener {
public:
    // Takes --rounds=N out of the arguments (Google Benchmark would refuse it).
    Rounds(int& argc, char** argv) {
        int out = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
                _rounds = std::max(1, std::atoi(argv[i] + 9));
                continue;
            }
            argv[out++] = argv[i];
        }
        argc = out;
        if (smoke()) _rounds = 1;
    }

    int rounds() const { return _rounds; }

    // Registers `fn` under `name`, once per round; `configure` sets its arguments, unit and timing.
    void add(const std::string& name, std::function<void(benchmark::State&)> fn,
             std::function<void(benchmark::internal::Benchmark*)> configure = {}, const std::string& counter = "") {
        _cases.push_back({name, std::move(fn), std::move(configure), counter});
    }

    // A line printed at the end: the median over rounds of value(numerator) / value(denominator),
    // each a case's name with its arguments ("ours/identity/20000").
    void ratio(const std::string& label, const std::string& numerator, const std::string& denominator) {
        _ratios.push_back({label, numerator, denominator});
    }

    // Registers every case for every round; call after the adds, before runMain.
    void registerAll() {
        for (int r = 0; r < _rounds; ++r)
            for (const Case& c : _cases) {
                const std::string name = _rounds > 1 ? c.name + "/round:" + std::to_string(r) : c.name;
                benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), c.fn);
                if (c.configure) c.configure(b);
            }
    }

    // The median over rounds of value(numerator) / value(denominator), and the least and greatest;
    // false when no round holds both.
    bool median(const std::string& numerator, const std::string& denominator, double& med, double& lo,
                double& hi) const {
        auto a = _values.find(numerator), b = _values.find(denominator);
        if (a == _values.end() || b == _values.end()) return false;
        std::vector<double> ratios;
        for (const auto& [round, va] : a->second) {
            auto vb = b->second.find(round);
            if (vb != b->second.end() && va > 0 && vb->second > 0) ratios.push_back(va / vb->second);
        }
        if (ratios.empty()) return false;
        const auto [least, greatest] = std::minmax_element(ratios.begin(), ratios.end());
        lo = *least;
        hi = *greatest;
        med = bench::median(std::move(ratios));
        return true;
    }

    // The median of one case's values over the rounds; 0 when it never ran.
    double median(const std::string& name) const {
        auto it = _values.find(name);
        if (it == _values.end() || it->second.empty()) return 0;
        std::vector<double> v;
        for (const auto& [round, value] : it->second) v.push_back(value);
        return bench::median(std::move(v));
    }

    void run(const benchmark::BenchmarkReporter::Run& r) override {
        if (r.error_occurred || r.iterations <= 0 || r.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration)
            return;
        // "name/args.../round:k[/real_time]" → the case's name and its round.
        std::string full = r.run_name.str();
        int round = 0;
        const auto at = full.find("/round:");
        if (at != std::string::npos) {
            auto end = full.find('/', at + 1);
            round = std::atoi(full.c_str() + at + 7);
            full.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        const Case* c = nullptr;
        for (const Case& k : _cases)
            if (full.rfind(k.name, 0) == 0 && (full.size() == k.name.size() || full[k.name.size()] == '/')) c = &k;
        if (!c) return;
        double value;
        if (!c->counter.empty()) {
            auto it = r.counters.find(c->counter);
            if (it == r.counters.end()) return;
            value = it->second.value;
        } else {
            const bool wall = full.find("/real_time") != std::string::npos;
            value = (wall ? r.real_accumulated_time : r.cpu_accumulated_time) / double(r.iterations);
        }
        _values[full][round] = value;
    }

    void finish() override {
        if (_ratios.empty()) return;
        std::printf("\nmedians of per-round ratios over %d round%s (least-greatest):\n", _rounds, _rounds > 1 ? "s" : "");
        for (const Ratio& q : _ratios) {
            double med, lo, hi;
            if (median(q.numerator, q.denominator, med, lo, hi))
                std::printf("  %-58s %6.2f  (%.2f-%.2f)\n", q.label.c_str(), med, lo, hi);
        }
    }

private:
    struct Case {
        std::string name;
        std::function<void(benchmark::State&)> fn;
        std::function<void(benchmark::internal::Benchmark*)> configure;
        std::string counter;
    };
    struct Ratio {
        std::string label, numerator, denominator;
    };
    int _rounds = 7;
    std::vector<Case> _cases;
    std::vector<Ratio> _ratios;
    // Case name with its arguments (round removed) → round → value.
    std::map<std::string, std::map<int, double>> _values;
};

}  // namespace bench
