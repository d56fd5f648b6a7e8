// One engine step and one render of a scene of 1,000 to 100,000 entities (half of them active) whose graphic
// does almost nothing: the cost the engine itself adds per entity. Also counts heap allocations
// made during the timed steps, which must stay at zero.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/core/Platform.h"
#include "nme/geom/Point.h"
#include "rt/StaticState.h"

namespace benchstep {

using namespace com::brimlet;

double g_sink = 0;

class Dot : public Graphic {
    BRIM_CLASS(Dot, Graphic)
public:
    void render(const rt::Ref<nme::display::BitmapData>&, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override {
        g_sink += point->x - camera->x;
    }
};
BRIM_REFLECT(Dot, "bench.Dot") {}

class Mover : public Entity {
    BRIM_CLASS(Mover, Entity)
public:
    void update() override { x += 1; }
};
BRIM_REFLECT(Mover, "bench.Mover") {}

// Fresh statics, a headless platform and a 640 x 480 engine on it.
rt::Ref<Engine> startEngine() {
    rt::initStatics();
    nme::core::Platform::reset(std::make_unique<nme::backend::HeadlessBackend>(640, 480));
    rt::Ref<Engine> engine;
    nme::Lib::create([&] { engine = rt::make<Engine>(640, 480, 60.0, true); }, 640, 480, 60, 0, 0, "bench");
    return engine;
}

// A moving entity with a graphic of its own, on `layer`.
rt::Ref<Mover> dotMover(int layer) {
    auto e = rt::make<Mover>();
    e->set_graphic(rt::make<Dot>());
    e->set_layer(layer);
    return e;
}

}  // namespace benchstep

static void BM_EngineStepAndRender(benchmark::State& state) {
    using namespace com::brimlet;
    const int count = int(state.range(0));
    rt::Ref<Engine> engine = benchstep::startEngine();
    auto scene = rt::make<Scene>();
    for (int i = 0; i < count; ++i) {
        auto e = benchstep::dotMover(i % 4);
        e->active = i % 2 == 0;
        scene->add(e);
    }
    Brim::set_scene(scene);
    engine->update();  // the switch and the first list maintenance
    engine->render();  // the first layer sort

    long long before = bench::allocations();
    for (auto _ : state) {
        engine->update();
        engine->render();
    }
    long long allocations = bench::allocations() - before;
    benchmark::DoNotOptimize(benchstep::g_sink);

    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_entity_ns"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench::requireNoAllocations(state, "allocs_per_step", allocations, double(state.iterations()));

    rt::resetStatics();  // the platform too
    engine = nullptr;
}
BENCHMARK(BM_EngineStepAndRender)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(0.5));

// Entities coming and going, as shots and enemies do: each step 50 of the scene's 1,000 leave, 50
// others join, and 20 more are added and removed again before they could join. Once the scene's
// lists have grown to that, a step must allocate nothing.
static void BM_EngineStepWithEntitiesComingAndGoing(benchmark::State& state) {
    using namespace com::brimlet;
    constexpr std::size_t kIn = 1000, kPool = 1200, kTurn = 50, kCancelled = 20;
    rt::Ref<Engine> engine = benchstep::startEngine();
    auto scene = rt::make<Scene>();
    std::vector<rt::Ref<Entity>> pool;
    for (std::size_t i = 0; i < kPool; ++i) pool.push_back(benchstep::dotMover(int(i % 4)));
    // The scene holds pool[oldest, next), counted round the pool.
    std::size_t oldest = 0, next = 0;
    for (; next < kIn; ++next) scene->add(pool[next]);
    Brim::set_scene(scene);
    auto step = [&] {
        for (std::size_t k = 0; k < kTurn; ++k) scene->remove(pool[(oldest + k) % kPool]);
        for (std::size_t k = 0; k < kTurn; ++k) scene->add(pool[(next + k) % kPool]);
        oldest += kTurn;
        next += kTurn;
        for (std::size_t k = 0; k < kCancelled; ++k) {
            const rt::Ref<Entity>& e = pool[(next + k) % kPool];
            scene->add(e);
            scene->remove(e);
        }
        engine->update();
        engine->render();
    };
    for (int i = 0; i < 100; ++i) step();

    long long before = bench::allocations();
    for (auto _ : state) step();
    long long allocations = bench::allocations() - before;
    benchmark::DoNotOptimize(benchstep::g_sink);
    bench::requireNoAllocations(state, "allocs_per_step", allocations, double(state.iterations()));
    if (scene->get_count() != int(kIn)) state.SkipWithError("the scene does not hold the entities it should");

    rt::resetStatics();
    engine = nullptr;
}
BENCHMARK(BM_EngineStepWithEntitiesComingAndGoing)->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(0.5));

QUORVEX_BENCHMARK_MAIN()
