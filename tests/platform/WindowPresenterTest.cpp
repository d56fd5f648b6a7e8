#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "nme/backend/HeadlessApp.h"
#include "nme/backend/WindowPresenter.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"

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
