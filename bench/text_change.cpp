// A text whose words change every frame, as the game's score: laid out again and blended into a
// 1280 x 800 frame, in the game's face at the score's size. Two ways of covering it again, in
// rounds (bench/Rounds.h):
//   glyphs: the same style as before, so the coverage is put together from each glyph's own;
//   fill:   the style nudged by 1e-9 of a point every frame, so the coverage is filled from the
//           whole outline, as every change of text was before.
// Counted: the allocations per change, which must be none for glyphs once its digits are known.
//   build/bench/bench_text_change --rounds=9

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "Rounds.h"
#include "nme/text/Font.h"
#include "nme/text/TextLayout.h"
#include "rt/StaticState.h"

using nme::text::Font;
using nme::text::TextLayout;

namespace {

constexpr int kWidth = 1280, kHeight = 800;

cairo_font_face_t* gameFace() {
    static cairo_font_face_t* face = [] {
        rt::initStatics();
        const char* assets = std::getenv("QUORVEX_ASSETS");
        const std::string path = std::string(assets ? assets : "assets") + "/font/04B_03__.ttf";
        return Font::faceFor(rt::make<Font>(path)->get_fontName());
    }();
    return face;
}

void changes(benchmark::State& state, bool glyphs) {
    cairo_font_face_t* face = gameFace();
    if (!face) {
        state.SkipWithError("no font");
        return;
    }
    std::vector<std::uint32_t> frame(std::size_t(kWidth) * kHeight, 0xFF203040u);
    TextLayout layout;
    TextLayout::Style style;
    style.face = face;
    style.size = 64;
    style.color = 0xFFFFFF;
    int score = 10000;
    bool nudge = false;
    auto change = [&] {
        if (!glyphs) {
            nudge = !nudge;
            style.size = nudge ? 64 + 1e-9 : 64;
        }
        layout.build(std::to_string(score++), style, false, 400);
        return layout.blend(frame.data(), kWidth, kHeight, kWidth, 0, 0, kWidth, kHeight, 10, 10, 400, 80, 1, 1, 1, 1);
    };
    // Every digit once.
    for (int i = 0; i < 12; ++i) change();
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::allocations();
        if (!change()) state.SkipWithError("the text could not be blended");
        allocations += bench::allocations() - before;
    }
    state.counters["allocs_per_change"] = double(allocations) / double(state.iterations());
    if (glyphs) bench::requireNoAllocations(state, "allocs_per_change", allocations, double(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::Rounds rounds(argc, argv);
    const int changesPerRound = bench::smoke() ? 200 : 20000;
    auto configure = [=](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond)->Iterations(changesPerRound);
    };
    rounds.add("glyphs", [](benchmark::State& s) { changes(s, true); }, configure);
    rounds.add("fill", [](benchmark::State& s) { changes(s, false); }, configure);
    const std::string suffix = "/iterations:" + std::to_string(changesPerRound);
    rounds.ratio("glyphs over fill (time per change)", "glyphs" + suffix, "fill" + suffix);
    rounds.registerAll();
    return bench::runMain(argc, argv, &rounds);
}
