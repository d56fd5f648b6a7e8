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
#include "com/brimlet/masks/Masklist.h"
#include "com/brimlet/masks/Pixelmask.h"
#include "com/brimlet/masks/Polygon.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"

namespace {

using namespace com::brimlet;
using namespace com::brimlet::masks;
using MaskMaker = std::function<rt::Ref<Mask>(std::mt19937&)>;

// Entities per mask class, and so the queries one iteration of collisionQueries makes: 1,000
// askers asking once each.
constexpr int kCount = 1000;
constexpr double kField = 1000;

// A radius from 5 to 15; every maker draws from the caller's seeded engine, so a fixed seed
// rebuilds the same masks.
rt::Ref<Mask> circle(std::mt19937& rng) { return rt::make<Circle>(std::uniform_int_distribution<int>(5, 15)(rng)); }

rt::Ref<Mask> box(std::mt19937& rng) {
    // Width and height are drawn separately from one 8 to 30 range, so boxes need not be square.
    std::uniform_int_distribution<int> size(8, 30);
    return rt::make<Hitbox>(size(rng), size(rng));
}

// A convex polygon of 3 to 8 points, turned to a random angle.
rt::Ref<Mask> polygon(std::mt19937& rng) {
    const int sides = std::uniform_int_distribution<int>(3, 8)(rng);
    // A size from 5 to 15 and an angle from 0 to 360 are drawn alongside the side count.
    return Polygon::createPolygon(sides, std::uniform_real_distribution<double>(5, 15)(rng),
                                  std::uniform_real_distribution<double>(0, 360)(rng));
}

// A 64 x 64 pixel grid of 8 px cells, a third of them solid.
rt::Ref<Mask> grid(std::mt19937& rng) {
    // 64 px over 8 px cells gives 8 x 8 cells, and the loops visit each once; rng() % 3 == 0 makes
    // about a third of them solid.
    auto g = rt::make<Grid>(64, 64, 8, 8);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (rng() % 3 == 0) g->setTile(column, row);
    return g;
}

void collisionQueries(benchmark::State& state, const MaskMaker& asking, const MaskMaker& other) {
    rt::initStatics();
    // A fixed seed, so every run places the same entities and finds the same hits.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(0, kField);
    auto scene = rt::make<Scene>();
    // The "other" entities are made before the askers, all from one engine, so this order fixes
    // every position and mask.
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
    // Called once, after all adds and before the counter is read, so whatever it allocates stays
    // outside the counted span.
    scene->updateLists();

    long long hits = 0;
    // The count brackets only the timed loop; counters are set after it because setting a counter
    // allocates.
    const long long before = bench::allocations();
    for (auto _ : state)
        for (const auto& e : askers)
            if (e->collide("other", e->x, e->y)) ++hits;
    const long long allocations = bench::allocations() - before;

    // Worked example: 50 iterations give 50 x 1,000 = 50,000 queries, so 1,200 hits make a
    // hit_ratio of 0.024.
    const double queries = double(state.iterations()) * kCount;
    state.SetItemsProcessed(int64_t(queries));
    // kIsRate divides the query count by the run's time, giving queries per second.
    state.counters["queries_per_second"] = benchmark::Counter(queries, benchmark::Counter::kIsRate);
    state.counters["hit_ratio"] = double(hits) / queries;
    bench::requireNoAllocations(state, "allocs_per_query", allocations, queries);
}

// Every query the entity and the scene offer, each over every kind of mask: 300 entities of
// one mask kind in type "other" (and 50 of them in a second type), asked by 40 entities of the
// same kind from places that change every round. The queries that fill an array fill one kept
// array, emptied before each. Counted: allocations per query, which must be none.
enum class Query {
    // The order must match kQueryNames: state.range(0) indexes both.
    Collide, CollideTypes, CollideInto, CollideTypesInto, CollideWith, CollideRectEntity, CollidePointEntity,
    MoveBy, SceneRect, ScenePoint, SceneLine, SceneRectInto, ScenePointInto, SceneCircleInto, NearestRect,
    NearestEntity, NearestClass, NearestPoint
};
constexpr const char* kQueryNames[] = {
    "collide", "collideTypes", "collideInto", "collideTypesInto", "collideWith", "entity_collideRect",
    "entity_collidePoint", "moveBy_solid", "collideRect", "collidePoint", "collideLine", "collideRectInto",
    "collidePointInto", "collideCircleInto", "nearestToRect", "nearestToEntity", "nearestToClass", "nearestToPoint"};
// 18, as NearestPoint is the last value; allQueries runs each index from 0 to 17.
constexpr int kQueries = int(Query::NearestPoint) + 1;

// A 16 x 16 image, its upper left quarter and a diagonal opaque.
rt::Ref<Mask> pixels(std::mt19937&) {
    auto image = rt::make<nme::display::BitmapData>(16, 16, true, int(0xFF000000));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x < 8 && y < 8) || x == y) image->setPixel32(x, y, int(0xFF000000));
    return rt::make<Pixelmask>(rt::Dynamic(image));
}

rt::Ref<Mask> list(std::mt19937& rng) {
    // Two members, a circle and a box, drawn in that order from the engine.
    auto masks = rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(circle(rng)), rt::Dynamic(box(rng))});
    return rt::make<Masklist>(masks);
}

// everyQuery then gives such an entity a 12 x 12 hitbox of its own.
rt::Ref<Mask> none(std::mt19937&) { return nullptr; }  // the entity's own box

void everyQuery(benchmark::State& state, const MaskMaker& mask) {
    rt::initStatics();
    std::mt19937 rng(11);
    // 340 entities on a 400 x 400 field, so queries meet more neighbours than in collisionQueries.
    std::uniform_real_distribution<double> at(0, 400);
    auto scene = rt::make<Scene>();
    std::vector<rt::Ref<Entity>> others, askers;
    for (int i = 0; i < 300; ++i) {
        auto e = rt::make<Entity>(at(rng), at(rng), nullptr, mask(rng));
        if (!e->get_mask()) e->setHitbox(12, 12);
        // i % 6 == 0 for i = 0, 6, ..., 294 puts 50 entities in "second" and the remaining 250 in
        // "other".
        e->set_type(i % 6 ? "other" : "second");
        scene->add(e);
        others.push_back(e);
    }
    for (int i = 0; i < 40; ++i) {
        auto e = rt::make<Entity>(at(rng), at(rng), nullptr, mask(rng));
        if (!e->get_mask()) e->setHitbox(12, 12);
        e->set_type("asker");
        scene->add(e);
        askers.push_back(e);
    }
    scene->updateLists();
    const auto query = Query(state.range(0));
    // Both type names in one array, for the queries that take a list of types.
    auto types = rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic("other"), rt::Dynamic("second")});
    const rt::Dynamic typeList(types);
    // One array kept for every query that fills one; cleared at the start of each ask.
    auto into = rt::make<rt::Array>();
    auto free = rt::make<nme::geom::Point>();
    const rt::Dynamic solid("other");
    const rt::ClassInfo& entityClass = Entity::staticClass();
    long long found = 0;
    auto ask = [&](Entity& e, int round) {
        // round % 9 - 4 spans -4 to 4 and round % 7 - 3 spans -3 to 3; 9 and 7 share no factor, so
        // the pairs repeat only every 63 rounds. Round 10, for example, asks at x - 3, y + 0.
        const double x = e.x + (round % 9) - 4, y = e.y + (round % 7) - 3;
        // Truncated to whole pixels for collideLine, which takes ints.
        const int ix = int(x), iy = int(y);
        into->clear();
        rt::Ref<Entity> hit;
        switch (query) {
            case Query::Collide: hit = e.collide("other", x, y); break;
            case Query::CollideTypes: hit = e.collideTypes(typeList, x, y); break;
            case Query::CollideInto: e.collideInto("other", x, y, into); break;
            case Query::CollideTypesInto: e.collideTypesInto(typeList, x, y, into); break;
            // The partner cycles through all 300 others as the round grows.
            case Query::CollideWith: hit = e.collideWith(others[std::size_t(round) % others.size()], x, y); break;
            case Query::CollideRectEntity: found += e.collideRect(x, y, x - 6, y - 6, 20, 20); break;
            case Query::CollidePointEntity: found += e.collidePoint(x, y, x + 3, y + 3); break;
            // The move flips direction each round, +5, -3 then -5, +3.
            case Query::MoveBy: e.moveBy(round % 2 ? 5 : -5, round % 2 ? -3 : 3, solid); break;
            case Query::SceneRect: hit = scene->collideRect("other", x, y, 30, 30); break;
            case Query::ScenePoint: hit = scene->collidePoint("other", x, y); break;
            case Query::SceneLine: hit = scene->collideLine("other", ix, iy, ix + 60, iy + 40, 1, free); break;
            case Query::SceneRectInto: scene->collideRectInto("other", x, y, 40, 40, into); break;
            case Query::ScenePointInto: scene->collidePointInto("other", x, y, into); break;
            case Query::SceneCircleInto: scene->collideCircleInto("other", x, y, 25, into); break;
            case Query::NearestRect: hit = scene->nearestToRect("other", x, y, 10, 10); break;
            // The asker itself, wrapped in a Ref, is the entity the nearest one is sought for;
            // round % 2 alternates the flag between rounds.
            case Query::NearestEntity: hit = scene->nearestToEntity("other", rt::Ref<Entity>(&e), round % 2); break;
            case Query::NearestClass:
                hit = scene->nearestToClass("other", rt::Ref<Entity>(&e), entityClass, round % 2);
                break;
            case Query::NearestPoint: hit = scene->nearestToPoint("other", x, y, round % 2); break;
        }
        // Counts a returned entity and every entry an into-query filled, so each query has a
        // result that is used.
        found += (hit ? 1 : 0) + into->size();
    };
    // A round at each of the 63 places first sizes the kept array.
    int round = 0;
    // Visits all 63 places before counting, so the kept array reaches its largest size untimed.
    for (; round < 63; ++round)
        for (auto& e : askers) ask(*e, round);
    const long long before = bench::allocations();
    // round keeps rising, so the timed rounds continue through the same 63 places.
    for (auto _ : state) {
        for (auto& e : askers) ask(*e, round);
        ++round;
    }
    const long long allocations = bench::allocations() - before;
    // Worked example: 12 iterations with 40 askers give 480 queries.
    const double queries = double(state.iterations()) * double(askers.size());
    state.SetLabel(kQueryNames[state.range(0)]);
    state.counters["found_per_query"] = double(found) / queries;
    bench::requireNoAllocations(state, "allocs_per_query", allocations, queries);
}

void allQueries(benchmark::internal::Benchmark* b) {
    // One run per query, 0 to 17.
    b->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond);
    // A fixed 12 iterations in smoke mode instead of a minimum time.
    if (bench::smoke()) b->Iterations(12);
    else b->MinTime(0.2);
}

}  // namespace

// 0.5 s per case, or a few milliseconds in smoke mode.
const double minTime = bench::minTime(0.5);
// The first maker gives the askers' masks, the second the masks of the entities they ask against.
BENCHMARK_CAPTURE(collisionQueries, circle_circle, circle, circle)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(collisionQueries, box_polygon, box, polygon)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(collisionQueries, polygon_polygon, polygon, polygon)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
BENCHMARK_CAPTURE(collisionQueries, box_grid, box, grid)->Unit(benchmark::kMicrosecond)->MinTime(minTime);
// Through none, each entity has its 12 x 12 hitbox; the hitbox case instead uses drawn boxes of 8
// to 30 px.
BENCHMARK_CAPTURE(everyQuery, box, none)->Apply(allQueries);
BENCHMARK_CAPTURE(everyQuery, hitbox, box)->Apply(allQueries);
BENCHMARK_CAPTURE(everyQuery, circle, circle)->Apply(allQueries);
BENCHMARK_CAPTURE(everyQuery, polygon, polygon)->Apply(allQueries);
BENCHMARK_CAPTURE(everyQuery, grid, grid)->Apply(allQueries);
BENCHMARK_CAPTURE(everyQuery, pixelmask, pixels)->Apply(allQueries);
BENCHMARK_CAPTURE(everyQuery, masklist, list)->Apply(allQueries);

// Runs every case registered above and exits non-zero when any run reported an error, a broken
// allocation check included.
QUORVEX_BENCHMARK_MAIN()
