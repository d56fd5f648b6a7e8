#include "ApplicationMain.h"

#include <algorithm>

#include "nme/Lib.h"
#include "nme/display/Stage.h"
#include "rt/ClassInfo.h"

BRIM_REFLECT(ApplicationMain, "ApplicationMain") { r.staticMethod("main", &ApplicationMain::main); }

void ApplicationMain::main() {
    nme::Lib::setPackage("", "Quorvex", "com.quorvex.game", "1.0.0");
    nme::Lib::create(&ApplicationMain::onCreated, 1280, 800, 60, 0, nme::Lib::RESIZABLE | nme::Lib::HARDWARE,
                     "Quorvex");
}

void ApplicationMain::onCreated() {
    const auto& stage = nme::Lib::current()->stageRef();
    stage->set_align(nme::display::StageAlign::TOP_LEFT);
    stage->set_scaleMode(nme::display::StageScaleMode::NO_SCALE);
    // The game's engine class is found and started by name.
    const rt::ClassInfo* game = rt::findClass("Main");
    if (!game) return;
    auto names = game->staticFieldNames();
    if (std::find(names.begin(), names.end(), "main") != names.end()) rt::callStatic(*game, "main");
}
