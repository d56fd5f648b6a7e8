#include "Main.h"

#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "nme/display/Stage.h"
#include "nme/ui/Mouse.h"

using com::brimlet::Brim;

BRIM_REFLECT(Main, "Main") {
    r.staticMethod("main", &Main::main).constructor<>();
}

void Main::main() { rt::make<Main>(); }

void Main::construct() {
    // The whole stage set-up runs in here, including a first resize to 500 x 500.
    Engine::construct(500, 500, 60, true);
    auto& stage = *Brim::stage;
    stage.set_scaleMode(nme::display::StageScaleMode::SHOW_ALL);
    stage.set_displayState(nme::display::StageDisplayState::FULL_SCREEN);
    Brim::screen->set_scaleY(1);
    Brim::screen->set_scaleX(1);
    // At scale 1 the logical screen becomes as large as the stage.
    Brim::resize(stage.get_stageWidth(), stage.get_stageHeight());
    nme::ui::Mouse::hide();
    Brim::set_scene(rt::make<TitleScene>());
}
