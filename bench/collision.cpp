// Collision queries: 1,000 entities of one mask class each ask Entity.collide against a type of
// 1,000 entities of another class, scattered over a 1,000 x 1,000 field so that each query meets a
// few overlapping boxes among the 1,000 it walks. One query is one Entity.collide call. Also counts
// heap allocations made during the timed queries, which must stay at zero (checked by the
// bench-smoke test).

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <vector>

#include "AllocationCount.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/masks/Circle.h"
#include "com/brimlet/masks/Grid.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/masks/Polygon.h"
#include "nme/geom/Point.h"
#include "rt/ClassInfo.h"

namespace {

using namespace com::brimlet;
using namespace com::brimlet::masks;
using MaskMaker = std::function<rt::Ref<Mask>(std::mt19937&)>;

constexpr int kCount = 1000;
constexpr double kField = 1000;

rt::Ref<Mask> circle(std::mt19937& rng) { return rt::make<Circle>(std::uniform_int_distribution<int>(5, 15)(rng)); }

rt::Ref<Mask> box(std::mt19937& rng) {
    std::uniform_int_distribution<int> size(8, 30);
    return rt::make<Hitbox>(size(rng), size(rng));
}

// A convex polygon of 3 to 8 points, turned to a random angle.
rt::Ref<Mask> polygon(std::mt19937& rng) {
    const int sides = std::uniform_int_distribution<int>(3, 8)(rng);
    return Polygon::createPolygon(sides, std::uniform_real_distribution<double>(5, 15)(rng),
                                  std::uniform_real_distribution<double>(0, 360)(rng));
}

// A 64 x 64 pixel grid of 8 px cells, a third of them solid.
rt::Ref<Mask> grid(std::mt19937& rng) {
    auto g = rt::make<Grid>(64, 64, 8, 8);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (rng() % 3 == 0) g->setTile(column, row);
    return g;
}

void collisionQueries(benchmark::State& state, const MaskMaker& asking, const MaskMaker& other) {
    rt::initStatics();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(0, kField);
    auto scene = rt::make<Scene>();
    for (int i = 0; i < kCount; ++i) {
        auto e = rt::make<Entity>(at(rng), at(rng), nullptr, other(rng));
        e->set_type("other");
        scene->add(e);
    }
    std::vector<rt::Ref<Entity>> askers;
    for (int i = 0; i < kCount; ++i) {
        auto e = rt::make<Entity>(at(rng), at(rng), nullptr, asking(rng));
        e->set_type("asker");
        scene->add(e);
        askers.push_back(e);
    }
    scene->updateLists();

    long long hits = 0;
    const long long before = bench::allocations();
    for (auto _ : state)
        for (const auto& e : askers)
            if (e->collide("other", e->x, e->y)) ++hits;
    const long long allocations = bench::allocations() - before;

    const double queries = double(state.iterations()) * kCount;
    state.SetItemsProcessed(int64_t(queries));
    state.counters["queries_per_second"] = benchmark::Counter(queries, benchmark::Counter::kIsRate);
    state.counters["hit_ratio"] = double(hits) / queries;
    bench::requireNoAllocations(state, "allocs_per_query", allocations, queries);
}

}  // namespace

const double minTime = bench::minTime(0.5);
BENCHMARK_CAPTURE(collisionQueries, circle_circle, circle, circle)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(collisionQueries, box_polygon, box, polygon)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(collisionQueries, polygon_polygon, polygon, polygon)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(collisionQueries, box_grid, box, grid)->Unit(benchmark::kMicrosecond)->MinTime(minTime);

QUORVEX_BENCHMARK_MAIN()
