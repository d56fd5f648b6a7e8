// What a frame costs to draw and hand to a window (SDL's dummy video driver: a window surface in
// memory), for the layouts the presenter treats differently, one frame per iteration:
// - a 1280 × 800 stage in a window of its size, drawn straight into the window's pixels, against
//   the same stage one pixel off the window's edge, which goes through a frame and a copy;
// - the stage at 1.35 (1728 × 1080, the full-screen game's scale), every pixel changing each frame
//   (as the title, whose backdrop changes colour), only a small box moving (the rest kept), and
//   the box moving with every pixel changing once a second (as a run, whose backdrop changes
//   colour every second).
// The cases run in rounds (--rounds=N, see Rounds.h); prints the median of each ratio's per-round
// values.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "Rounds.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/backend/WindowPresenter.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"

namespace {

constexpr int STAGE_W = 1280, STAGE_H = 800;

// A stage of varied pixels under a translucent veil (a new alpha every `wholeEvery` frames, never
// when 0) and a small box that moves every frame.
class Scene {
public:
    Scene() : app(STAGE_W, STAGE_H, 60, 0x203040) {
        auto bitmap = rt::make<nme::display::BitmapData>(STAGE_W, STAGE_H, false, 0);
        for (int y = 0; y < STAGE_H; ++y)
            for (int x = 0; x < STAGE_W; ++x) bitmap->setPixel(x, y, (x * 3) ^ (y << 9) ^ (x * y));
        app.platform().current()->addChild(rt::make<nme::display::Bitmap>(bitmap));
        veil = rt::make<nme::display::Sprite>();
        veil->get_graphics()->beginFill(0x406080);
        veil->get_graphics()->drawRect(0, 0, STAGE_W, STAGE_H);
        veil->set_alpha(0.5);
        app.platform().current()->addChild(veil);
        box = rt::make<nme::display::Sprite>();
        box->get_graphics()->beginFill(0xFF8800);
        box->get_graphics()->drawRect(0, 0, 24, 24);
        app.platform().current()->addChild(box);
    }
    void step(int wholeEvery) {
        ++_frame;
        if (wholeEvery > 0 && _frame % wholeEvery == 0) veil->set_alpha(_frame / wholeEvery % 2 ? 0.5 : 0.6);
        box->set_x(100 + double(_frame % 400));
        box->set_y(300);
    }

    nme::backend::HeadlessApp app;
    rt::Ref<nme::display::Sprite> veil, box;

private:
    long long _frame = 0;
};

void present(benchmark::State& state, int windowW, int windowH, double scale, double ox, int wholeEvery) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        Scene scene;
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, windowW, windowH, 0);
        if (!window) {
            state.SkipWithError(SDL_GetError());
        } else {
            nme::backend::WindowPresenter presenter(window, nme::backend::WindowPresenter::Path::Surface, false);
            presenter.present(scene.app.stage(), scale, ox, 0);
            for (auto _ : state) {
                scene.step(wholeEvery);
                presenter.present(scene.app.stage(), scale, ox, 0);
            }
        }
        if (window) SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Rounds rounds(argc, argv);
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
    rounds.add("unscaled/in_place", [](benchmark::State& s) { present(s, STAGE_W, STAGE_H, 1, 0, 1); }, ms);
    rounds.add("unscaled/through_frame", [](benchmark::State& s) { present(s, STAGE_W, STAGE_H, 1, -1, 1); }, ms);
    rounds.add("scaled_1.35/all_changing", [](benchmark::State& s) { present(s, 1728, 1080, 1.35, 0, 1); }, ms);
    rounds.add("scaled_1.35/box_moving", [](benchmark::State& s) { present(s, 1728, 1080, 1.35, 0, 0); }, ms);
    rounds.add("scaled_1.35/all_changing_each_second",
               [](benchmark::State& s) { present(s, 1728, 1080, 1.35, 0, 60); }, ms);
    rounds.registerAll();
    rounds.ratio("unscaled: through a frame / in place", "unscaled/through_frame", "unscaled/in_place");
    rounds.ratio("at 1.35: all changing / a box moving", "scaled_1.35/all_changing", "scaled_1.35/box_moving");
    rounds.ratio("at 1.35: all changing each second / a box moving", "scaled_1.35/all_changing_each_second",
                 "scaled_1.35/box_moving");
    return bench::runMain(argc, argv, &rounds);
}
