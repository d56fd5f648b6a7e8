// One engine step of 10,000 entities, each moved by a live MultiVarTween of two fields (x and y)
// that it reaches by name, beside the same work written as a plain C++ loop over the fields, and
// beside the same step with no tweens (what the scene's walk costs on its own). Linear and eased.
// Counts heap allocations in the timed steps, which must stay at zero (checked by the bench-smoke
// test), and prints the ratios.
//   build/bench/bench_tween_step --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/tweens/misc/Alarm.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "com/brimlet/tweens/misc/VarTween.h"
#include "com/brimlet/utils/Ease.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/core/Platform.h"
#include "rt/DynamicObject.h"
#include "rt/StaticState.h"

namespace {

using namespace com::brimlet;

constexpr int COUNT = 10000;
// Far longer than any run, so every tween stays live.
constexpr double DURATION = 1e9;

enum class Work { Tweens, NoTweens };

// A running engine whose scene holds COUNT plain entities.
struct World {
    rt::Ref<Engine> engine;
    std::vector<rt::Ref<Entity>> entities;

    World() {
        rt::initStatics();
        nme::core::Platform::reset(std::make_unique<nme::backend::HeadlessBackend>(640, 480));
        nme::Lib::create([&] { engine = rt::make<Engine>(640, 480, 60.0, true); }, 640, 480, 60, 0, 0, "bench");
        auto scene = rt::make<Scene>();
        for (int i = 0; i < COUNT; ++i) {
            auto e = rt::make<Entity>(double(i % 640), double(i % 480));
            entities.push_back(e);
            scene->add(e);
        }
        Brim::set_scene(scene);
        engine->update();  // the switch and the first list maintenance
    }
    ~World() {
        entities.clear();
        rt::resetStatics();  // the platform too
        engine = nullptr;
    }
};

rt::Function easeOf(bool eased) { return eased ? utils::Ease::function(&utils::Ease::quadOut) : rt::Function(); }

void report(benchmark::State& state, long long allocations) {
    state.SetItemsProcessed(state.iterations() * COUNT);
    state.counters["per_tween_ns"] =
        benchmark::Counter(double(state.iterations()) * COUNT, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench::requireNoAllocations(state, "allocs_per_step", allocations, double(state.iterations()));
}

// The engine's step: every entity's tweener, then the entity's update.
void BM_EngineStep(benchmark::State& state, Work work, bool eased) {
    World world;
    if (work == Work::Tweens) {
        for (auto& e : world.entities) {
            auto values = rt::make<rt::DynamicObject>(
                std::initializer_list<std::pair<std::string, rt::Dynamic>>{{"x", e->x + 300}, {"y", e->y + 200}});
            auto options = rt::make<rt::DynamicObject>();
            if (eased) options->set("ease", easeOf(true));
            Brim::tween(e, values, DURATION, options);
        }
    }
    world.engine->update();

    long long before = bench::allocations();
    for (auto _ : state) world.engine->update();
    report(state, bench::allocations() - before);
}

// The same arithmetic on the same entities' fields, written out by hand.
void BM_PlainLoop(benchmark::State& state, bool eased) {
    World world;
    struct Move {
        Entity* e;
        double time, target, startX, rangeX, startY, rangeY;
    };
    std::vector<Move> moves;
    for (auto& e : world.entities) moves.push_back({e.get(), 0, DURATION, e->x, 300, e->y, 200});
    double (*ease)(double) = eased ? &utils::Ease::quadOut : nullptr;

    long long before = bench::allocations();
    for (auto _ : state) {
        for (Move& m : moves) {
            m.time += 1;
            double t = m.time / m.target;
            if (ease && t > 0 && t < 1) t = ease(t);
            if (m.time >= m.target) t = 1;
            m.e->y = m.startY + m.rangeY * t;
            m.e->x = m.startX + m.rangeX * t;
        }
        benchmark::ClobberMemory();
    }
    report(state, bench::allocations() - before);
}

// Every kind of tween in every type, short enough to end every few steps, with and without a
// listener on its end: the steps where tweens end, loop or leave must allocate nothing either.
// 1,000 entities, each with one tween of 2 to 6 steps; a persistent one is started again when it
// has ended, a one-shot one is made again then (not timed: making a tween is no step).
enum class Kind { Var, MultiVar, Alarm };

rt::Ref<Tween> makeTween(Kind kind, Entity& e, const rt::Ref<TweenType>& type, double steps,
                         const rt::Function& complete) {
    rt::Ref<Tween> t;
    switch (kind) {
        case Kind::Var: {
            auto v = rt::make<tweens::misc::VarTween>(complete, type);
            e.addTween(v);
            v->tween(rt::Dynamic(rt::Ref<Entity>(&e)), "x", e.x + 50, steps, easeOf(true));
            t = v;
            break;
        }
        case Kind::MultiVar: {
            auto m = rt::make<tweens::misc::MultiVarTween>(complete, type);
            e.addTween(m);
            auto values = rt::make<rt::DynamicObject>(
                std::initializer_list<std::pair<std::string, rt::Dynamic>>{{"x", e.x + 50}, {"y", e.y + 20}});
            m->tween(rt::Dynamic(rt::Ref<Entity>(&e)), rt::Dynamic(values), steps, easeOf(true));
            t = m;
            break;
        }
        case Kind::Alarm: {
            auto a = rt::make<tweens::misc::Alarm>(steps, complete, type);
            e.addTween(a, true);
            t = a;
            break;
        }
    }
    return t;
}

long long g_finished = 0;
void countFinish() { ++g_finished; }

void BM_TweenTypes(benchmark::State& state, Kind kind, int typeIndex, bool listener) {
    World world;
    const rt::Ref<TweenType> types[] = {TweenType::Persist(), TweenType::Looping(), TweenType::OneShot()};
    const rt::Ref<TweenType>& type = types[typeIndex];
    const rt::Function complete = listener ? rt::Function::of([](const rt::Args&) { countFinish(); return rt::Dynamic(); }) : rt::Function();
    std::vector<rt::Ref<Tween>> tweens;
    const std::size_t count = 1000;
    for (std::size_t i = 0; i < count; ++i)
        tweens.push_back(makeTween(kind, *world.entities[i], type, double(2 + i % 5), complete));
    // The tweens that have ended are started again (persistent) or made again (one-shot)
    // between the timed steps.
    auto renew = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            Tween& t = *tweens[i];
            if (t.active) continue;
            if (type == TweenType::OneShot())
                tweens[i] = makeTween(kind, *world.entities[i], type, double(2 + i % 5), complete);
            else
                t.start();
        }
    };
    for (int i = 0; i < 8; ++i) {
        world.engine->update();
        renew();
    }
    g_finished = 0;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::allocations();
        world.engine->update();
        allocations += bench::allocations() - before;
        state.PauseTiming();
        renew();
        state.ResumeTiming();
    }
    state.counters["ends_per_step"] = double(g_finished) / double(state.iterations());
    if (listener && g_finished == 0) state.SkipWithError("no tween ended");
    bench::requireNoAllocations(state, "allocs_per_step", allocations, double(state.iterations()));
}

const double minTime = bench::minTime(0.5);
const int typeSteps = bench::smoke() ? 60 : 600;
#define TWEEN_TYPES(kind, name)                                                                                      \
    BENCHMARK_CAPTURE(BM_TweenTypes, name##_persist, kind, 0, false)->Iterations(typeSteps);                   \
    BENCHMARK_CAPTURE(BM_TweenTypes, name##_looping, kind, 1, false)->Iterations(typeSteps);                   \
    BENCHMARK_CAPTURE(BM_TweenTypes, name##_oneshot, kind, 2, false)->Iterations(typeSteps);                   \
    BENCHMARK_CAPTURE(BM_TweenTypes, name##_persist_listener, kind, 0, true)->Iterations(typeSteps);           \
    BENCHMARK_CAPTURE(BM_TweenTypes, name##_looping_listener, kind, 1, true)->Iterations(typeSteps);           \
    BENCHMARK_CAPTURE(BM_TweenTypes, name##_oneshot_listener, kind, 2, true)->Iterations(typeSteps)
TWEEN_TYPES(Kind::Var, var);
TWEEN_TYPES(Kind::MultiVar, multivar);
TWEEN_TYPES(Kind::Alarm, alarm);
BENCHMARK_CAPTURE(BM_EngineStep, tweens_linear, Work::Tweens, false)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(BM_PlainLoop, linear, false)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(BM_EngineStep, tweens_eased, Work::Tweens, true)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(BM_PlainLoop, eased, true)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(BM_EngineStep, no_tweens, Work::NoTweens, false)->Unit(benchmark::kMicrosecond)->MinTime(minTime);

// Keeps each benchmark's CPU nanoseconds per entity, the least of its repetitions (the machine is
// shared: the least is the one others disturbed least), and prints the ratios at the end.
class Ratios : public bench::RunListener {
public:
    void run(const benchmark::BenchmarkReporter::Run& r) override {
        if (r.error_occurred || r.iterations == 0 || r.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration)
            return;
        double ns = r.cpu_accumulated_time / double(r.iterations) / COUNT * 1e9;
        std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
        auto [it, added] = _nsPerTween.emplace(name, ns);
        if (!added && ns < it->second) it->second = ns;
    }
    void finish() override {
        double walk = ns("BM_EngineStep/no_tweens");
        for (const char* kind : {"linear", "eased"}) {
            double step = ns(std::string("BM_EngineStep/tweens_") + kind), plain = ns(std::string("BM_PlainLoop/") + kind);
            if (step > 0 && plain > 0) {
                std::printf("%-6s ns per tween: engine step %.1f, plain loop %.1f, ratio %.1fx", kind, step, plain,
                            step / plain);
                if (walk > 0)
                    std::printf("; less the step without tweens (%.1f): %.1f, ratio %.1fx", walk, step - walk,
                                (step - walk) / plain);
                std::printf("\n");
            }
        }
    }

private:
    double ns(const std::string& name) const {
        auto it = _nsPerTween.find(name);
        return it == _nsPerTween.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> _nsPerTween;
};

}  // namespace

int main(int argc, char** argv) {
    Ratios ratios;
    return bench::runMain(argc, argv, &ratios);
}
