/*
 * Registers `main` and `getAsset` by name so the runtime can call them. `main` installs the asset
 * table from the first folder that holds the game's assets before it opens the window; if no
 * folder holds them, `gameAssetsFrom` raises and no window opens. It then asks for a 1280×800, 60
 * fps, resizable hardware window, with `onCreated` as the callback. `onCreated` sets the stage to
 * top-left with no scaling and starts the class registered as Main by name. `getAsset` looks ids
 * up in the game's table and loads by kind.
 */
#include "ApplicationMain.h"

#include <algorithm>

#include "GameAssets.h"
#include "nme/Lib.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/installer/Assets.h"
#include "nme/media/Sound.h"
#include "nme/text/Font.h"
#include "rt/ClassInfo.h"

BRIM_REFLECT(ApplicationMain, "ApplicationMain") {
    r.staticMethod("main", &ApplicationMain::main).staticMethod("getAsset", &ApplicationMain::getAsset);
}

void ApplicationMain::main() {
    // Before anything can ask for an asset, and before a window opens for a game that cannot run.
    nme::installer::Assets::install(gameAssetsFrom(gameAssetFolders()));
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
    // If no class Main is registered, or it lists no static `main`, the stage stays configured and
    // nothing starts.
    if (!game) return;
    auto names = game->staticFieldNames();
    if (std::find(names.begin(), names.end(), "main") != names.end()) rt::callStatic(*game, "main");
}

rt::Dynamic ApplicationMain::getAsset(const std::string& id) {
    using nme::installer::Assets;
    // The first entry with the id decides the result; an unknown kind or an unlisted id gives an
    // empty Dynamic.
    for (const Assets::Entry& e : gameAssets()) {
        if (e.id != id) continue;
        if (e.kind == "image") return Assets::getBitmapData(id, true);
        if (e.kind == "font") return Assets::getFont(id);
        if (e.kind == "sound") return Assets::getSound(id);
        return {};
    }
    return {};
}
