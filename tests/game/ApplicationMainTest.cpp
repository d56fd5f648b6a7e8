#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ApplicationMain.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/core/Platform.h"
#include "nme/display/Stage.h"
#include "nme/installer/Assets.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"

TEST(ApplicationMain, OpensTheWindowAndConfiguresTheStage) {
    rt::resetStatics();
    auto backend = std::make_unique<nme::backend::HeadlessBackend>(1280, 800);
    auto* headless = backend.get();
    nme::core::Platform::reset(std::move(backend));
    auto stage = nme::Lib::stage();
    stage->set_align(nme::display::StageAlign::BOTTOM);
    stage->set_scaleMode(nme::display::StageScaleMode::SHOW_ALL);
    nme::installer::Assets::install({});

    rt::callStatic(*rt::findClass("ApplicationMain"), "main");  // reachable by name

    EXPECT_EQ(headless->title(), "Quorvex");
    EXPECT_EQ(stage->get_frameRate(), 60);
    EXPECT_EQ(stage->get_color(), 0);
    EXPECT_EQ(stage->get_stageWidth(), 1280);
    EXPECT_EQ(stage->get_stageHeight(), 800);
    EXPECT_EQ(stage->get_align(), nme::display::StageAlign::TOP_LEFT);
    // The callback sets NO_SCALE, then the game's Main, started by it, switches to SHOW_ALL.
    EXPECT_EQ(stage->get_scaleMode(), nme::display::StageScaleMode::SHOW_ALL);
    // The game's own asset table is in place, naming files that are there wherever the test runs.
    EXPECT_TRUE(std::filesystem::is_regular_file(nme::installer::Assets::getResourceName("sfx/dead.wav").toString()));
    EXPECT_EQ(nme::installer::Assets::resourceNames.size(), 13u);
}
