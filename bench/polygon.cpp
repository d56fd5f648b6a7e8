// Building a polygon mask from its points: the edge normals, the removal of the normals that share a
// direction, and the bounds. Two shapes: points on a circle, whose normals mostly differ, and a
// staircase, whose normals fall into two directions, each taken hundreds of thousands of times.
// One iteration is one construction from an array of points made beforehand.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "com/brimlet/masks/Polygon.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace {

using com::brimlet::masks::Polygon;

rt::Ref<rt::Array> ring(int count) {
    auto points = rt::make<rt::Array>();
    const double step = 2 * std::numbers::pi / count;
    for (int i = 0; i < count; ++i)
        points->push(rt::Dynamic(rt::make<nme::geom::Point>(std::cos(i * step) * 1000, std::sin(i * step) * 1000)));
    return points;
}

// Up and right in unit steps, then back to the start in one edge.
rt::Ref<rt::Array> staircase(int count) {
    auto points = rt::make<rt::Array>();
    for (int i = 0; i < count; ++i)
        points->push(rt::Dynamic(rt::make<nme::geom::Point>(double((i + 1) / 2), double(i / 2))));
    return points;
}

void construction(benchmark::State& state, rt::Ref<rt::Array> (*shape)(int)) {
    rt::initStatics();
    const auto points = shape(int(state.range(0)));
    rt::Ref<Polygon> polygon;
    for (auto _ : state) {
        polygon = nullptr;
        polygon = rt::make<Polygon>(points);
        benchmark::DoNotOptimize(polygon.get());
    }
    state.counters["axes"] = double(rt::getField(polygon, "_axes").as<rt::Array>()->size());
    state.counters["points"] = double(state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(construction, ring, ring)->Arg(16000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(construction, staircase, staircase)->Arg(16000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
