// Making and dropping entities: 100,000 plain entities (each with its own hitbox mask) made and then
// released, per iteration. Reports the time per entity (made and freed), the heap bytes each entity
// holds while it lives and the heap allocations each one costs.

// The counting operator new below pairs malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "rt/ClassInfo.h"

namespace {
// Bytes as malloc hands them out (usable size), so that frees can be counted without a size.
long long g_allocations = 0;
long long g_liveBytes = 0;
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    ++g_allocations;
    g_liveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p) g_liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

static void BM_EntityCreateDestroy(benchmark::State& state) {
    using com::brimlet::Entity;
    const int count = int(state.range(0));
    rt::initStatics();
    std::vector<rt::Ref<Entity>> entities;
    entities.reserve(std::size_t(count));

    long long bytes = 0, allocations = 0;
    for (auto _ : state) {
        const long long liveBefore = g_liveBytes, allocationsBefore = g_allocations;
        for (int i = 0; i < count; ++i) entities.push_back(rt::make<Entity>(double(i), 0.0));
        bytes += g_liveBytes - liveBefore;
        allocations += g_allocations - allocationsBefore;
        entities.clear();
    }
    const double made = double(state.iterations()) * count;
    state.SetItemsProcessed(int64_t(made));
    state.counters["time_per_entity"] = benchmark::Counter(made, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_entity"] = double(bytes) / made;
    state.counters["allocs_per_entity"] = double(allocations) / made;
}
BENCHMARK(BM_EntityCreateDestroy)->Arg(100000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

// n entities queued for adding and then for removal before one list maintenance (they never enter),
// and n entities of the scene removed in one maintenance: the work of each should grow with n, not n².
static void BM_SceneAddRemove(benchmark::State& state) {
    using com::brimlet::Entity;
    using com::brimlet::Scene;
    const int count = int(state.range(0));
    const bool entered = state.range(1) != 0;
    rt::initStatics();
    std::vector<rt::Ref<Entity>> entities;
    for (int i = 0; i < count; ++i) entities.push_back(rt::make<Entity>(double(i), 0.0));
    auto scene = rt::make<Scene>();
    for (auto _ : state) {
        for (auto& e : entities) scene->add(e);
        if (entered) scene->updateLists();
        for (auto& e : entities) scene->remove(e);
        scene->updateLists();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["per_entity_ns"] = benchmark::Counter(double(state.iterations()) * count,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Second argument: 0 = added and removed in one step, 1 = in the scene, then removed.
BENCHMARK(BM_SceneAddRemove)
    ->ArgsProduct({{5000, 10000, 20000, 40000}, {0, 1}})
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
