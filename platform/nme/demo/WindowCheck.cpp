// Opens a real 320 × 240 window, reports the mouse motions it receives in stage pixels, and
// closes once the pointer reaches stage pixel (40, 30) (or the window is closed). Exits 0 then,
// 2 when that does not happen within 10 s. With the argument "showall" the stage is shown
// scaled to the window, so after a resize to 640 × 480 the window point (80, 60) is that pixel.
//
//   xvfb-run -a sh -c 'nme_windowcheck & sleep 1; xdotool search --name windowcheck mousemove --window %1 40 30; wait $!'

#include <cstdio>
#include <cstring>

#include "nme/Lib.h"
#include "nme/events/MouseEvent.h"
#include "nme/system/System.h"
#include "nme/utils/Timer.h"
#include "rt/Error.h"

int main(int argc, char** argv) {
    bool showAll = argc > 1 && std::strcmp(argv[1], "showall") == 0;
    int status = 0;
    rt::Ref<nme::utils::Timer> timeout;
    int rc = rt::runTopLevel([&] {
        rt::initStatics();
        nme::Lib::create(
            [&] {
                auto stage = nme::Lib::stage();
                if (showAll) stage->set_scaleMode(nme::display::StageScaleMode::SHOW_ALL);
                auto box = rt::make<nme::display::Sprite>();
                box->get_graphics()->beginFill(0xFF8800);
                box->get_graphics()->drawRect(20, 20, 100, 60);
                nme::Lib::current()->addChild(box);
                stage->addEventListener(nme::events::MouseEvent::MOUSE_MOVE, rt::Function::of([stage](const rt::Args& a) {
                    auto e = a[0].as<nme::events::MouseEvent>();
                    std::printf("mouse %g %g (stage %g %g)\n", e->stageX, e->stageY, stage->get_mouseX(),
                                stage->get_mouseY());
                    std::fflush(stdout);
                    if (e->stageX == 40 && e->stageY == 30) nme::system::System::exit(0);
                    return rt::Dynamic();
                }));
                timeout = rt::make<nme::utils::Timer>(10000.0);
                timeout->run = rt::Function::of([&](const rt::Args&) {
                    std::printf("no mouse motion\n");
                    status = 2;
                    nme::system::System::exit(0);
                    return rt::Dynamic();
                });
                std::printf("window open %dx%d\n", stage->get_stageWidth(), stage->get_stageHeight());
                std::fflush(stdout);
            },
            320, 240, 60, 0x336699, nme::Lib::RESIZABLE, "windowcheck");
        std::printf("closed\n");
    });
    if (timeout) timeout->stop();
    return rc != 0 ? rc : status;
}
