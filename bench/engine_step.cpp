// One engine step and one render of a scene of 1,000 to 100,000 entities (half of them active) whose graphic
// does almost nothing: the cost the engine itself adds per entity. Also counts heap allocations
// made during the timed steps, which must stay at zero.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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

}  // namespace benchstep

static void BM_EngineStepAndRender(benchmark::State& state) {
    using namespace com::brimlet;
    const int count = int(state.range(0));
    rt::initStatics();
    nme::core::Platform::reset(std::make_unique<nme::backend::HeadlessBackend>(640, 480));

    rt::Ref<Engine> engine;
    nme::Lib::create([&] { engine = rt::make<Engine>(640, 480, 60.0, true); }, 640, 480, 60, 0, 0, "bench");
    auto scene = rt::make<Scene>();
    for (int i = 0; i < count; ++i) {
        auto e = rt::make<benchstep::Mover>();
        e->set_graphic(rt::make<benchstep::Dot>());
        e->active = i % 2 == 0;
        e->set_layer(i % 4);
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

QUORVEX_BENCHMARK_MAIN()
