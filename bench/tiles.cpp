// Tile renderer throughput on a 1280 × 800 frame: 26 × 37 translucent tiles with colour
// multipliers, unrotated and rotated-and-scaled, against SDL2's software renderer doing the
// same quads. Prints tiles per 16.7 ms frame for each and the ratio.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Tilesheet.h"

namespace {

constexpr int FRAME_W = 1280, FRAME_H = 800, TILE_W = 26, TILE_H = 37;
constexpr int FLAGS = nme::display::Graphics::TILE_TRANS_2x2 | nme::display::Graphics::TILE_RGB |
                      nme::display::Graphics::TILE_ALPHA;

// Straight ARGB of the test sprite: a soft-edged ellipse, translucent everywhere.
std::uint32_t tilePixel(int x, int y) {
    double dx = (x + 0.5 - TILE_W / 2.0) / (TILE_W / 2.0), dy = (y + 0.5 - TILE_H / 2.0) / (TILE_H / 2.0);
    double d = std::sqrt(dx * dx + dy * dy);
    int a = d >= 1 ? 0 : int(200 * (1 - d * d)) + 20;
    return std::uint32_t(a) << 24 | std::uint32_t(40 + x * 8) << 16 | std::uint32_t(60 + y * 5) << 8 | 0xC0u;
}

struct Quad {
    double x, y, a, b, c, d, red, green, blue, alpha, angle, scale;
};

std::vector<Quad> makeQuads(int n, bool rotated) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> px(-TILE_W, FRAME_W), py(-TILE_H, FRAME_H), unit(0, 1),
        angle(0, 2 * M_PI), scale(0.5, 2.0);
    std::vector<Quad> quads;
    for (int i = 0; i < n; ++i) {
        Quad q{};
        q.x = std::floor(px(rng));
        q.y = std::floor(py(rng));
        q.angle = rotated ? angle(rng) : 0;
        q.scale = rotated ? scale(rng) : 1;
        q.a = std::cos(q.angle) * q.scale;
        q.b = std::sin(q.angle) * q.scale;
        q.c = -q.b;
        q.d = q.a;
        q.red = 0.5 + unit(rng) / 2;
        q.green = 0.5 + unit(rng) / 2;
        q.blue = 0.5 + unit(rng) / 2;
        q.alpha = 0.6 + unit(rng) * 0.4;
        quads.push_back(q);
    }
    return quads;
}

void ours(benchmark::State& state, bool rotated) {
    const int n = int(state.range(0));
    auto image = rt::make<nme::display::BitmapData>(TILE_W, TILE_H, true, 0);
    for (int y = 0; y < TILE_H; ++y)
        for (int x = 0; x < TILE_W; ++x) image->setPixel32(x, y, int(tilePixel(x, y)));
    auto sheet = rt::make<nme::display::Tilesheet>(image);
    sheet->addTileRect(rt::make<nme::geom::Rectangle>(0, 0, TILE_W, TILE_H));
    auto frame = rt::make<nme::display::BitmapData>(FRAME_W, FRAME_H, false, int(0xFF000000));
    auto layer = rt::make<nme::display::Sprite>();
    std::vector<double> data;
    for (const Quad& q : makeQuads(n, rotated))
        data.insert(data.end(), {q.x, q.y, 0, q.a, q.b, q.c, q.d, q.red, q.green, q.blue, q.alpha});
    for (auto _ : state) {
        // One frame as the engine makes it: clear, flush the batch, composite.
        layer->get_graphics()->clear();
        layer->get_graphics()->drawTiles(sheet, data, false, FLAGS);
        frame->draw(layer);
        benchmark::DoNotOptimize(frame->pixels());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void sdl(benchmark::State& state, bool rotated) {
    const int n = int(state.range(0));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, FRAME_W, FRAME_H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, TILE_W, TILE_H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!renderer || !tile) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (int y = 0; y < TILE_H; ++y)
        for (int x = 0; x < TILE_W; ++x)
            static_cast<std::uint32_t*>(tile->pixels)[y * (tile->pitch / 4) + x] = tilePixel(x, y);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, tile);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<Quad> quads = makeQuads(n, rotated);
    const SDL_Point topLeft{0, 0};
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Quad& q : quads) {
            SDL_SetTextureColorMod(texture, Uint8(q.red * 255), Uint8(q.green * 255), Uint8(q.blue * 255));
            SDL_SetTextureAlphaMod(texture, Uint8(q.alpha * 255));
            SDL_FRect dst{float(q.x), float(q.y), float(TILE_W * q.scale), float(TILE_H * q.scale)};
            const SDL_FPoint centre{0, 0};
            if (rotated)
                SDL_RenderCopyExF(renderer, texture, nullptr, &dst, q.angle * 180 / M_PI, &centre, SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
    (void)topLeft;
    state.SetItemsProcessed(state.iterations() * n);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(tile);
    SDL_FreeSurface(target);
}

constexpr int TILES = 20000;

// Records each run's CPU time per frame (one thread; other work on the machine does not count),
// to print tiles per frame and the ratios at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> secondsPerFrame;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                secondsPerFrame[r.benchmark_name()] = r.cpu_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK_CAPTURE(ours, identity, false)->Arg(TILES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sdl, identity, false)->Arg(TILES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, rotated_scaled, true)->Arg(TILES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sdl, rotated_scaled, true)->Arg(TILES)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto perFrame = [&](const std::string& name) {
        auto it = reporter.secondsPerFrame.find(name + "/" + std::to_string(TILES) + "");
        return it == reporter.secondsPerFrame.end() ? 0.0 : TILES * (1 / 60.0) / it->second;
    };
    for (const char* kind : {"identity", "rotated_scaled"}) {
        double a = perFrame(std::string("ours/") + kind), b = perFrame(std::string("sdl/") + kind);
        if (a > 0 && b > 0)
            std::printf("%-15s tiles per 16.7 ms frame: ours %.0f, SDL2 software %.0f, ratio %.2fx\n", kind, a, b, a / b);
    }
    return 0;
}
