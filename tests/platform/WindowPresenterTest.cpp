#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "nme/backend/HeadlessApp.h"
#include "nme/backend/WindowPresenter.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Tilesheet.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

using nme::backend::WindowPresenter;
using Path = WindowPresenter::Path;

TEST(WindowPresenter, SoftwareRasterisersAreToldFromGPUs) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"SWR (LLVM 11.0.1, 256 bits)", true},
        {"GDI Generic", true},
        {nullptr, true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},  // LLVM, but a GPU
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Apple M1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPresenter::softwareRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "(none)");
}

// A real window surface without a display: SDL's dummy video driver.
class DummyWindow : public testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        if (window) SDL_DestroyWindow(window);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void open(int width, int height) {
        window = SDL_CreateWindow("test", 0, 0, width, height, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    std::uint32_t pixel(int x, int y) const {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        auto* row = static_cast<const std::uint8_t*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
    SDL_Window* window = nullptr;
};

TEST_F(DummyWindow, ThePathFollowsTheHintElseNoGPUMeansTheSurface) {
    struct Case {
        const char* hint;
        Path path;
    } cases[] = {{nullptr, Path::Surface}, {"0", Path::Surface},     {"false", Path::Surface},
                 {"software", Path::Surface}, {"1", Path::Renderer}, {"opengl", Path::Renderer}};
    for (const auto& c : cases) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, c.hint, SDL_HINT_OVERRIDE);
        if (!c.hint) SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        EXPECT_EQ(WindowPresenter::choosePath(), c.path) << (c.hint ? c.hint : "no hint");
    }
}

// A 320 x 240 stage, blue with an orange box at (20, 20), shown in an 800 x 480 window.
TEST_F(DummyWindow, TheSurfaceShowsTheStageScaledWithBarsAndRepaintsWhenTheLayoutChanges) {
    nme::backend::HeadlessApp app(320, 240, 60, 0x336699);
    auto box = rt::make<nme::display::Sprite>();
    box->get_graphics()->beginFill(0xFF8800);
    box->get_graphics()->drawRect(20, 20, 100, 60);
    app.platform().current()->addChild(box);
    open(800, 480);
    WindowPresenter presenter(window, Path::Surface, false);
    ASSERT_EQ(presenter.path(), Path::Surface);

    presenter.present(app.stage(), 2, 80, 0);
    struct Probe {
        int x, y;
        std::uint32_t rgb;
    };
    for (const Probe& p : {Probe{79, 200, 0x000000}, Probe{80, 200, 0x336699}, Probe{719, 200, 0x336699},
                           Probe{720, 200, 0x000000}, Probe{119, 100, 0x336699}, Probe{120, 100, 0xFF8800},
                           Probe{80 + 239, 100, 0xFF8800}, Probe{80 + 240, 100, 0x336699}})
        EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;

    // Smaller and moved: what the larger frame covered is black again.
    presenter.present(app.stage(), 1, 240, 120);
    for (const Probe& p : {Probe{100, 200, 0x000000}, Probe{239, 200, 0x000000}, Probe{240, 200, 0x336699},
                           Probe{260, 140, 0xFF8800}, Probe{559, 359, 0x336699}, Probe{560, 359, 0x000000}})
        EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

// Every window pixel of a scaled present is the frame pixel nearest to its centre, at scales that
// repeat rows and columns unevenly (the full-screen game's 1.35) and at 1, over a frame whose
// pixels all differ, so a row or column taken from the wrong place shows.
TEST_F(DummyWindow, EveryWindowPixelIsTheNearestFramePixel) {
    nme::backend::HeadlessApp app(320, 240, 60, 0);
    auto bitmap = rt::make<nme::display::BitmapData>(320, 240, false, 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) bitmap->setPixel(x, y, (y << 9) | x);
    app.platform().current()->addChild(rt::make<nme::display::Bitmap>(bitmap));
    const auto frame = app.captureFrame();
    open(500, 400);
    WindowPresenter presenter(window, Path::Surface, false);
    for (double scale : {1.35, 1.0, 1.5625}) {
        SCOPED_TRACE(scale);
        const int ox = 12, oy = 7, dw = int(std::lround(320 * scale)), dh = int(std::lround(240 * scale));
        presenter.present(app.stage(), scale, ox, oy);
        int wrong = 0;
        for (int y = oy; y < std::min(400, oy + dh); ++y)
            for (int x = ox; x < std::min(500, ox + dw); ++x) {
                const int fx = std::min(319, int((2 * (x - ox) + 1) * 320 / (2 * dw)));
                const int fy = std::min(239, int((2 * (y - oy) + 1) * 240 / (2 * dh)));
                if (pixel(x, y) != (std::uint32_t(frame->getPixel(fx, fy)) & 0xFFFFFF) && ++wrong <= 3)
                    ADD_FAILURE() << "window (" << x << ", " << y << ") is not frame (" << fx << ", " << fy << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A stage whose pixels all differ (so a pixel taken from the wrong place shows), under a box that
// moves between frames (so a copy of only what changed is checked against the whole), and a way
// to change every pixel at once.
class Scene {
public:
    Scene(int width, int height) : app(width, height, 60, 0x102030) {
        auto bitmap = rt::make<nme::display::BitmapData>(width, height, false, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bitmap->setPixel(x, y, ((y * 7) << 12) ^ (x * 13) ^ (y << 3));
        image = rt::make<nme::display::Bitmap>(bitmap);
        app.platform().current()->addChild(image);
        band = rt::make<nme::display::Sprite>();
        band->get_graphics()->beginFill(0x3366CC, 0.5);
        band->set_visible(false);
        app.platform().current()->addChild(band);
        box = rt::make<nme::display::Sprite>();
        box->get_graphics()->beginFill(0xFF8800, 0.75);
        box->get_graphics()->drawCircle(0, 0, 3.5);
        app.platform().current()->addChild(box);
    }
    // Moves the box to a new place, partly over where it was.
    void step(int i) {
        box->set_x(1.5 + (i * 5) % std::max(1, app.stage().get_stageWidth()));
        box->set_y(2.25 + (i * 3) % std::max(1, app.stage().get_stageHeight()));
    }
    void changeAll() { image->set_alpha(image->get_alpha() < 1 ? 1 : 0.8); }
    // Shows or hides a veil over rows [from, to) of the stage, all of their width.
    void changeRows(double from, double to) {
        band->get_graphics()->clear();
        band->get_graphics()->beginFill(0x3366CC, 0.5);
        band->get_graphics()->drawRect(0, from, app.stage().get_stageWidth(), to - from);
        band->set_visible(!band->get_visible());
    }
    void resizeStage(int width, int height) { app.stage().setStageSize(width, height); }

    nme::backend::HeadlessApp app;
    rt::Ref<nme::display::Bitmap> image;
    rt::Ref<nme::display::Sprite> band, box;
};

struct Layout {
    int stageW, stageH, windowW, windowH;
    double scale, ox, oy;
};

std::ostream& operator<<(std::ostream& os, const Layout& l) {
    return os << l.stageW << "x" << l.stageH << " in " << l.windowW << "x" << l.windowH << " at " << l.scale << " ("
              << l.ox << ", " << l.oy << ")";
}

class WindowPixels : public DummyWindow {
protected:
    // Every pixel of the window against the stage rendered alone: the nearest frame pixel inside
    // the drawn box, black outside. Counts the wrong ones and names the first few.
    int wrongPixels(Scene& scene, const Layout& l) { return wrongPixels(scene.app, l); }
    int wrongPixels(nme::backend::HeadlessApp& app, const Layout& l) {
        const auto frame = app.captureFrame();
        SDL_Surface* s = SDL_GetWindowSurface(window);
        const int ox = int(std::lround(l.ox)), oy = int(std::lround(l.oy));
        const int dw = int(std::lround(l.stageW * l.scale)), dh = int(std::lround(l.stageH * l.scale));
        int wrong = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                std::uint32_t want = 0;
                if (x >= ox && x < ox + dw && y >= oy && y < oy + dh) {
                    const int fx = std::min(l.stageW - 1, int((2 * std::int64_t(x - ox) + 1) * l.stageW / (2 * dw)));
                    const int fy = std::min(l.stageH - 1, int((2 * std::int64_t(y - oy) + 1) * l.stageH / (2 * dh)));
                    want = std::uint32_t(frame->getPixel(fx, fy)) & 0xFFFFFF;
                }
                if (pixel(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "window (" << x << ", " << y << ") is " << std::hex << pixel(x, y) << ", not "
                                  << want;
            }
        return wrong;
    }
    // Presents frames with the box moving, every pixel changing, the box moving again and
    // nothing changing, checking each.
    void presentAndCheck(WindowPresenter& presenter, Scene& scene, const Layout& l, int first) {
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || k == 2) scene.step(first + k);
            if (k == 1) scene.changeAll();
            presenter.present(scene.app.stage(), l.scale, l.ox, l.oy);
            EXPECT_EQ(wrongPixels(scene, l), 0) << l << ", frame " << k;
        }
    }
};

// Unscaled (drawn in place, bars or not), whole and uneven scales, shrunk, cut off by the window's
// edges, tiny and odd sizes. Window widths that are a multiple of 8 give rows the vector copy
// writes past the cache, from the first column on or from a few columns in; other widths do not.
// Scales from 9 up repeat a frame row more times than one pass writes.
TEST_F(WindowPixels, EveryLayoutShowsTheFrameAsTheNearestPixelsFrameAfterFrame) {
    const Layout layouts[] = {
        {320, 240, 320, 240, 1, 0, 0},       {321, 239, 400, 300, 1, 39.5, 30},  {320, 240, 640, 480, 2, 0, 0},
        {161, 97, 500, 300, 3, 8, 4.4},      {320, 240, 432, 330, 1.35, 0, 3},   {321, 241, 500, 400, 1.5625, -3, 12},
        {320, 240, 300, 200, 1, -10, -20},   {320, 240, 200, 150, 0.5, 20, 15},  {7, 5, 50, 40, 5, 7, 7},
        {320, 240, 330, 250, 1, 15, 15},     {333, 10, 700, 31, 2.1, 0, 5},      {320, 240, 448, 336, 1.35, 5, 2},
        {320, 240, 440, 330, 1.3, 3, 0},     {320, 240, 360, 304, 1.2, -9, -11}, {301, 203, 1000, 700, 3.3, -21, 50},
        {41, 23, 400, 240, 9.5, -7, -5},     {17, 9, 403, 200, 12.25, 3, 1},     {320, 240, 648, 488, 2, 3.5, 4},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l);
        Scene scene(l.stageW, l.stageH);
        open(l.windowW, l.windowH);
        WindowPresenter presenter(window, Path::Surface, false);
        presentAndCheck(presenter, scene, l, 0);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

// One window through resizes and stage changes: each layout after the one before, including a
// return to unscaled, a change of stage size that keeps the drawn box where it was, a box moved
// by a pixel (the vector copy's blocks start elsewhere) and one pushed off the top.
TEST_F(WindowPixels, ResizesAndStageChangesRepaintWhatTheyMust) {
    const Layout steps[] = {
        {320, 240, 320, 240, 1, 0, 0},   {320, 240, 432, 330, 1.35, 0, 3}, {320, 240, 640, 480, 2, 0, 0},
        {640, 480, 640, 480, 1, 0, 0},   {320, 240, 640, 480, 2, 0, 0},    {160, 120, 640, 480, 4, 0, 0},
        {320, 240, 401, 301, 1, 40, 30}, {320, 240, 401, 301, 1.25, 0, 0}, {320, 240, 250, 180, 1, -5, -5},
        {320, 240, 448, 336, 1.35, 5, 2}, {320, 240, 448, 336, 1.35, 6, 2}, {321, 240, 448, 336, 1.35, 6, 2},
        {320, 240, 448, 336, 1.35, 6, -40}, {320, 240, 320, 240, 1, 0, 0},
    };
    Scene scene(320, 240);
    open(320, 240);
    WindowPresenter presenter(window, Path::Surface, false);
    int frame = 0;
    for (const Layout& l : steps) {
        SCOPED_TRACE(testing::Message() << l);
        scene.resizeStage(l.stageW, l.stageH);
        SDL_SetWindowSize(window, l.windowW, l.windowH);
        presentAndCheck(presenter, scene, l, frame);
        frame += 4;
    }
}

// The window lost its pixels (uncovered): the next frame paints all of it, even unchanged.
TEST_F(WindowPixels, AnExposedWindowIsPaintedWhole) {
    const Layout l{320, 240, 432, 330, 1.35, 0, 3};
    Scene scene(320, 240);
    open(l.windowW, l.windowH);
    WindowPresenter presenter(window, Path::Surface, false);
    for (bool exposed : {false, true}) {
        presenter.present(scene.app.stage(), l.scale, l.ox, l.oy);
        SDL_Surface* s = SDL_GetWindowSurface(window);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x55, 0x66, 0x77));
        if (exposed) presenter.exposed();
        presenter.present(scene.app.stage(), l.scale, l.ox, l.oy);
        EXPECT_EQ(pixel(0, 0), exposed ? 0u : 0x556677u);  // the bar: painted only on a repaint
        if (exposed) {
            EXPECT_EQ(wrongPixels(scene, l), 0);
        }
    }
}

// Frames that change everywhere for a while (copied whole, uncompared), then small changes again:
// each frame right, whichever way it was copied.
TEST_F(WindowPixels, SmallChangesAfterManyWholeOnesAreRight) {
    const Layout l{320, 240, 432, 330, 1.35, 0, 3};
    Scene scene(320, 240);
    open(l.windowW, l.windowH);
    WindowPresenter presenter(window, Path::Surface, false);
    for (int i = 0; i < 150; ++i) {
        if (i < 70 || i % 10 == 0)
            scene.changeAll();
        else
            scene.step(i);
        presenter.present(scene.app.stage(), l.scale, l.ox, l.oy);
        if (i % 5 == 0 || i > 60) {
            ASSERT_EQ(wrongPixels(scene, l), 0) << "frame " << i;
        }
    }
}

// Sequences of changes whichever way each frame is copied (compared with the frame before, or
// whole): whole changes then none, then a box; rows changing across the whole width, most of
// them or a few; whole changes each followed by a small one.
TEST_F(WindowPixels, EveryMixOfWholeAndPartialChangesIsRight) {
    enum Change { Whole, Box, None, MostRows, FewRows };
    const std::vector<Change> sequences[] = {
        {Whole, Whole, Whole, None, None, Box, Whole, None, Box},
        {MostRows, MostRows, Box, MostRows, Whole, MostRows, None, MostRows},
        {FewRows, Whole, FewRows, Whole, Box, FewRows, FewRows, None},
        {Whole, Box, Whole, Box, Whole, Whole, Box, Box},
    };
    const Layout layouts[] = {{320, 240, 432, 330, 1.35, 0, 3}, {320, 240, 320, 240, 1, -1, 0}};
    for (const Layout& l : layouts) {
        for (std::size_t q = 0; q < std::size(sequences); ++q) {
            SCOPED_TRACE(testing::Message() << l << ", sequence " << q);
            Scene scene(l.stageW, l.stageH);
            open(l.windowW, l.windowH);
            WindowPresenter presenter(window, Path::Surface, false);
            int frame = 0;
            for (Change c : sequences[q]) {
                switch (c) {
                    case Whole: scene.changeAll(); break;
                    case Box: scene.step(frame); break;
                    case None: break;
                    case MostRows: scene.changeRows(l.stageH * 0.2, l.stageH * 0.95); break;
                    case FewRows: scene.changeRows(l.stageH * 0.5, l.stageH * 0.5 + 3); break;
                }
                presenter.present(scene.app.stage(), l.scale, l.ox, l.oy);
                ASSERT_EQ(wrongPixels(scene, l), 0) << "frame " << frame;
                ++frame;
            }
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
}

// What the engine's tile path puts on the stage: an opaque backdrop of tiles (tinted, its colour
// changing everywhere at once), tiles blended over it (scaled, turned, faded; one batch smoothed)
// and text fields at half pixels, all composed a band of rows at a time. A vector shape shown now
// and then, or a turned text, sends the frame through the whole-frame path instead.
class TileScene {
public:
    static constexpr int FLAGS = nme::display::Graphics::TILE_TRANS_2x2 | nme::display::Graphics::TILE_RGB |
                                 nme::display::Graphics::TILE_ALPHA;

    TileScene(int width, int height) : app(width, height, 60, 0x102030) {
        auto image = rt::make<nme::display::BitmapData>(64, 48, true, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const auto rgb = std::uint32_t((x * 37) ^ (y * 91) << 8 ^ (x * y) << 16) & 0xFFFFFFu;
                const std::uint32_t a = y < 32 ? 0xFF : std::uint32_t(40 + 4 * x) & 0xFF;
                image->setPixel32(x, y, int(a << 24 | rgb));
            }
        sheet = rt::make<nme::display::Tilesheet>(image);
        sheet->addTileRect(rt::make<nme::geom::Rectangle>(0, 0, 32, 32));  // opaque
        sheet->addTileRect(rt::make<nme::geom::Rectangle>(0, 20, 64, 28));  // translucent below
        sheet->addTileRect(rt::make<nme::geom::Rectangle>(30, 10, 17, 13), rt::make<nme::geom::Point>(8.5, 6));
        for (auto* s : {&backdrop, &actors, &smoothed, &shape}) {
            *s = rt::make<nme::display::Sprite>();
            app.platform().current()->addChild(*s);
        }
        for (int i = 0; i < 2; ++i) {
            auto field = rt::make<nme::text::TextField>();
            field->set_defaultTextFormat(rt::make<nme::text::TextFormat>(rt::Dynamic(), 14 + 10 * i, 0xFFEE88));
            field->set_text(i == 0 ? "Score 12" : "Title");
            field->set_width(120);
            field->set_height(40);
            app.platform().current()->addChild(field);
            fields.push_back(field);
        }
        shape->get_graphics()->beginFill(0x3366CC, 0.5);
        shape->get_graphics()->drawCircle(30, 20, 11.5);
        shape->set_visible(false);
        recolour(0);
        step(0);
    }
    // A new tint for every backdrop tile: every pixel changes.
    void recolour(int i) {
        std::vector<double> data;
        const int w = app.stage().get_stageWidth(), h = app.stage().get_stageHeight();
        for (int y = 0; y < h; y += 32)
            for (int x = 0; x < w; x += 32) {
                const double q[] = {double(x), double(y), 0, 1, 0, 0, 1, 0.3 + 0.1 * (i % 7), 1 - 0.05 * (i % 5), 0.7, 1};
                data.insert(data.end(), std::begin(q), std::end(q));
            }
        backdrop->get_graphics()->clear();
        backdrop->get_graphics()->drawTiles(sheet, data, false, FLAGS);
    }
    // Moves the blended tiles and the texts by whole and half pixels.
    void step(int i) {
        for (int s = 0; s < 2; ++s) {
            std::vector<double> data;
            for (int k = 0; k < 12; ++k) {
                const double angle = (k + i) * 0.7, scale = 0.6 + 0.25 * (k % 5);
                const double q[] = {5.5 + (k * 29 + i * 3) % 300, 3.0 + (k * 17 + i * 5) % 220, double(1 + k % 2),
                                    std::cos(angle) * scale, std::sin(angle) * scale, -std::sin(angle) * scale,
                                    std::cos(angle) * scale, 1, 0.5 + 0.04 * k, 1, 0.4 + 0.05 * k};
                data.insert(data.end(), std::begin(q), std::end(q));
            }
            (s == 0 ? actors : smoothed)->get_graphics()->clear();
            (s == 0 ? actors : smoothed)->get_graphics()->drawTiles(sheet, data, s == 1, FLAGS);
        }
        fields[0]->set_x(10.5 + i % 9);
        fields[0]->set_y(20.5 + (i * 7) % 200);
        fields[1]->set_x(140 - i % 4 * 0.5);
        fields[1]->set_y(90.5 - i % 3);
    }

    nme::backend::HeadlessApp app;
    rt::Ref<nme::display::Tilesheet> sheet;
    rt::Ref<nme::display::Sprite> backdrop, actors, smoothed, shape;
    std::vector<rt::Ref<nme::text::TextField>> fields;
};

// Whatever the layout and however frames change, the window shows the frame the stage renders
// to: composed a band at a time (scaled, or unscaled but cut by the window; over the stage colour
// when the backdrop is hidden), or whole when a shape or a turned text is on the stage, in any
// order.
TEST_F(WindowPixels, TileStagesComposedABandAtATimeShowTheFrame) {
    enum Change { Recolour, Move, None, ShapeShown, ShapeHidden, TextTurned, TextStraight, NoBackdrop, Backdrop };
    const std::vector<Change> sequence = {Recolour,    Move,       None,     Recolour,   ShapeShown,   Move,
                                          Recolour,    ShapeHidden, Move,    TextTurned, Recolour,     None,
                                          TextStraight, NoBackdrop, Move,    None,       Backdrop,     Recolour};
    const Layout layouts[] = {{320, 240, 432, 330, 1.35, 0, 3},  {320, 240, 640, 480, 2, 0, 0},
                              {320, 240, 300, 200, 1, -10, -20}, {320, 240, 200, 150, 0.5, 20, 15},
                              {321, 239, 500, 400, 1.5625, -3, 12}, {320, 240, 448, 336, 1.35, 6, -40}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l);
        TileScene scene(l.stageW, l.stageH);
        open(l.windowW, l.windowH);
        WindowPresenter presenter(window, Path::Surface, false);
        int frame = 0;
        for (Change c : sequence) {
            switch (c) {
                case Recolour: scene.recolour(frame); break;
                case Move: scene.step(frame); break;
                case None: break;
                case ShapeShown: scene.shape->set_visible(true); break;
                case ShapeHidden: scene.shape->set_visible(false); break;
                case TextTurned: scene.fields[1]->set_rotation(10); break;
                case TextStraight: scene.fields[1]->set_rotation(0); break;
                // Then the stage colour shows under what is left.
                case NoBackdrop: scene.backdrop->set_visible(false); break;
                case Backdrop: scene.backdrop->set_visible(true); break;
            }
            presenter.present(scene.app.stage(), l.scale, l.ox, l.oy);
            ASSERT_EQ(wrongPixels(scene.app, l), 0) << "frame " << frame;
            ++frame;
        }
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}
