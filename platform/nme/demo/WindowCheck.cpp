// Opens a real 320 × 240 window for the display tests (tests/platform/display/): a blue stage
// (0x336699) with an orange box (0xFF8800) at (20, 20), 100 × 60. Arguments: "showall" shows the
// stage scaled to the window (SHOW_ALL), "fullscreen" also makes it cover the screen, "timer"
// runs a 4 ms timer beside the frames, as the engine's fixed step does.
//
// It prints, one line each:
//   window open <stage width>x<stage height> <path>    once open; path "surface" or "renderer"
//   mouse <stage x> <stage y>                          for every pointer motion it receives
//   closed                                             when the main loop ended
//   frames <n> pumps <n> ticks <n>                     frames shown, event reads, timer runs
// and exits 0 when the window is closed, 2 when nothing closes it within a minute.
//
//   xvfb-run -a -s '-screen 0 1280x800x24' nme_windowcheck showall

#include <cstdio>
#include <cstring>

#include "nme/Lib.h"
#include "nme/backend/SdlBackend.h"
#include "nme/core/Platform.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "nme/system/System.h"
#include "nme/utils/Timer.h"
#include "rt/Error.h"

int main(int argc, char** argv) {
    bool showAll = false, fullScreen = false, timer = false;
    for (int i = 1; i < argc; ++i) {
        timer = timer || std::strcmp(argv[i], "timer") == 0;
        showAll = showAll || std::strcmp(argv[i], "showall") == 0 || std::strcmp(argv[i], "fullscreen") == 0;
        fullScreen = fullScreen || std::strcmp(argv[i], "fullscreen") == 0;
    }
    int status = 0;
    rt::Ref<nme::utils::Timer> timeout, fourMs;
    long long frames = 0, ticks = 0;
    int rc = rt::runTopLevel([&] {
        rt::initStatics();
        nme::Lib::create(
            [&] {
                auto stage = nme::Lib::stage();
                if (showAll) stage->set_scaleMode(nme::display::StageScaleMode::SHOW_ALL);
                if (fullScreen) stage->set_displayState(nme::display::StageDisplayState::FULL_SCREEN);
                auto box = rt::make<nme::display::Sprite>();
                box->get_graphics()->beginFill(0xFF8800);
                box->get_graphics()->drawRect(20, 20, 100, 60);
                nme::Lib::current()->addChild(box);
                stage->addEventListener(nme::events::MouseEvent::MOUSE_MOVE, rt::Function::of([](const rt::Args& a) {
                    auto e = a[0].as<nme::events::MouseEvent>();
                    std::printf("mouse %.6g %.6g\n", e->stageX, e->stageY);
                    std::fflush(stdout);
                    return rt::Dynamic();
                }));
                stage->addEventListener(nme::events::Event::ENTER_FRAME, rt::Function::of([&](const rt::Args&) {
                    ++frames;
                    return rt::Dynamic();
                }));
                if (timer) {
                    fourMs = rt::make<nme::utils::Timer>(4.0);
                    fourMs->run = rt::Function::of([&](const rt::Args&) {
                        ++ticks;
                        return rt::Dynamic();
                    });
                }
                timeout = rt::make<nme::utils::Timer>(60000.0);
                timeout->run = rt::Function::of([&](const rt::Args&) {
                    std::printf("not closed\n");
                    status = 2;
                    nme::system::System::exit(0);
                    return rt::Dynamic();
                });
                auto* sdl = dynamic_cast<nme::backend::SdlBackend*>(&nme::core::Platform::get().backend());
                std::printf("window open %dx%d %s\n", stage->get_stageWidth(), stage->get_stageHeight(),
                            sdl ? sdl->presentPath() : "headless");
                std::fflush(stdout);
            },
            320, 240, 60, 0x336699, nme::Lib::RESIZABLE, "windowcheck");
        std::printf("closed\n");
        auto* sdl = dynamic_cast<nme::backend::SdlBackend*>(&nme::core::Platform::get().backend());
        std::printf("frames %lld pumps %lld ticks %lld\n", frames, sdl ? sdl->pumps() : 0LL, ticks);
        std::fflush(stdout);
    });
    if (timeout) timeout->stop();
    if (fourMs) fourMs->stop();
    return rc != 0 ? rc : status;
}
