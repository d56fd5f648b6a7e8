// What drawing text costs in memory and time. The loss taunt takes a new size from 0 to 255 in
// every step of a loss, so over a few dozen losses it is drawn at every size: TauntAtEverySize
// draws the game's taunts at all 256 sizes, one taunt per pass, and reports how much the C heap
// and the resident set grew over all passes (40 passes are about 170 losses' worth of sizes);
// its time is that of one pass.
// TitleTexts draws the title screen's three texts again and again, as every frame does.
// LostRuns plays the real game headless, one lost run per iteration: a click on the title, the
// loss at once, its second of taunts and the way back to the title, every step composited; it
// reports the growth after the first loss.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ApplicationMain.h"
#include "GameScene.h"
#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/render/StageRenderer.h"

#include "nme/display/BitmapData.h"
#include "nme/geom/Matrix.h"
#include "nme/text/Font.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace {

const char* const FONT_PATH = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";

const char* const TAUNTS[] = {"DEATH",      "YOU HAVE FAILED",         "THE END",        "YOU LOSE",  "YOU WIN",
                              "THANKS FOR PLAYING", "WINNERS DON'T USE DRUGS", "MISSION FAILED", "TRY AGAIN",
                              "GAME OVER"};

double heapMB() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1 << 20);
}

double rssMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

rt::Ref<nme::text::TextField> field(const std::string& font, const std::string& text, int size) {
    auto f = rt::make<nme::text::TextField>();
    f->set_defaultTextFormat(rt::make<nme::text::TextFormat>(font, size, 0xFFFFFF));
    f->set_text(text);
    // Sized to its text, as the engine's Text does.
    f->set_width(f->get_textWidth() + 4);
    f->set_height(f->get_textHeight() + 4);
    return f;
}

}  // namespace

static void BM_TauntAtEverySize(benchmark::State& state) {
    rt::initStatics();
    const std::string font = rt::make<nme::text::Font>(FONT_PATH)->get_fontName();
    auto target = rt::make<nme::display::BitmapData>(1280, 800, true, 0);
    const double heapBefore = heapMB(), rssBefore = rssMB();
    int pass = 0;
    for (auto _ : state) {
        const char* taunt = TAUNTS[pass++ % 10];
        for (int size = 0; size < 256; ++size) target->draw(field(font, taunt, size));
    }
    state.counters["heap_grown_MB"] = heapMB() - heapBefore;
    state.counters["rss_grown_MB"] = rssMB() - rssBefore;
    state.counters["rss_MB"] = rssMB();
}
BENCHMARK(BM_TauntAtEverySize)->Iterations(40)->Unit(benchmark::kMillisecond);

static void BM_TitleTexts(benchmark::State& state) {
    rt::initStatics();
    const std::string font = rt::make<nme::text::Font>(FONT_PATH)->get_fontName();
    auto target = rt::make<nme::display::BitmapData>(1280, 800, true, 0);
    auto title = field(font, "Quorvex", 128), start = field(font, "Click to start", 32),
         best = field(font, "High Score: 1234", 32);
    // Where the title screen puts them, half a pixel off as its jitter leaves them.
    auto at = [](double x, double y) { return rt::make<nme::geom::Matrix>(1, 0, 0, 1, x, y); };
    auto titleAt = at(450.5, 200.5), startAt = at(531.5, 400.5), bestAt = at(520.5, 500.5);
    for (auto _ : state) {
        target->draw(title, titleAt);
        target->draw(start, startAt);
        target->draw(best, bestAt);
    }
}
BENCHMARK(BM_TitleTexts)->Unit(benchmark::kMicrosecond);

static void BM_LostRuns(benchmark::State& state) {
    namespace fs = std::filesystem;
    using com::brimlet::Brim;
    const char* assets = std::getenv("QUORVEX_ASSETS");
    if (!assets) {
        state.SkipWithError("QUORVEX_ASSETS names no asset folder");
        return;
    }
    // A scratch folder with the assets, so the high-score file lands there.
    std::string folder = (fs::temp_directory_path() / "quorvex-text-memory-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path previous = fs::current_path();
    for (const char* kind : {"gfx", "sfx", "font"}) fs::create_directory_symlink(fs::path(assets) / kind, fs::path(folder) / kind);
    fs::current_path(folder);
    {
        nme::backend::HeadlessApp app(1280, 800, 60, 0);
        ApplicationMain::main();
        auto frame = rt::make<nme::display::BitmapData>(1280, 800, false, int(0xFF000000));
        auto step = [&] {
            const double before = rt::getField(Brim::engine, "_updateTime").asFloat();
            while (rt::getField(Brim::engine, "_updateTime").asFloat() == before) app.advance(1);
            nme::render::renderStage(app.stage(), *frame);
        };
        step();
        double heapFirst = 0, rssFirst = 0;
        for (auto _ : state) {
            app.mouseDown(960, 540);
            app.mouseUp(960, 540);
            for (int i = 0; i < 3; ++i) step();
            auto run = rt::dynamicCast<GameScene>(Brim::get_scene());
            if (!run) {
                state.SkipWithError("no run began");
                break;
            }
            run->lose();
            for (int i = 0; i < 200 && !rt::dynamicCast<TitleScene>(Brim::get_scene()); ++i) step();
            if (heapFirst == 0) {
                heapFirst = heapMB();
                rssFirst = rssMB();
            }
        }
        state.counters["heap_after_first_MB"] = heapFirst;
        state.counters["heap_grown_MB"] = heapMB() - heapFirst;
        state.counters["rss_after_first_MB"] = rssFirst;
        state.counters["rss_grown_MB"] = rssMB() - rssFirst;
    }
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_LostRuns)->Iterations(150)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
