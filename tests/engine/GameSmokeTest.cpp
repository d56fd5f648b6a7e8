/*
 * Runs a small game end to end on a headless app and checks the picture it produces. Game sets up
 * a 100 x 75 logical screen in a 200 x 150 window, switches to drawing into the screen bitmap,
 * shows the screen's sprite and sets PlayScene. PlayScene's begin adds a moving Runner with a red
 * box and a static blue box. The test advances the app in 4 ms slices until 100 steps have run,
 * then reads pixels from the captured frame at twice the logical coordinates.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/RenderMode.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Rectangle.h"

using com::brimlet::Brim;

namespace smoketest {

using namespace com::brimlet;

// A filled box drawn into the screen bitmap where the render contract puts it.
class Box : public Graphic {
    BRIM_CLASS(Box, Graphic)
public:
    int w = 0, h = 0, color = 0;
    void construct(int width, int height, int argb) {
        w = width, h = height, color = argb;
        Graphic::construct();
    }
    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override {
        // The position is the entity's point plus the graphic's offset, minus the camera scaled by
        // scroll.
        Brim::rect->setTo(point->x + x - camera->x * scrollX, point->y + y - camera->y * scrollY, w, h);
        target->fillRect(Brim::rect, color);
    }
};
BRIM_REFLECT(Box, "enginetest.Box") {}

class Runner : public Entity {
    BRIM_CLASS(Runner, Entity)
public:
    // Half a pixel per step: 5 + 100 × 0.5 = 55 after the test's 100 steps.
    void update() override { x += 0.5; }
};
BRIM_REFLECT(Runner, "enginetest.Runner") {}

class PlayScene : public Scene {
    BRIM_CLASS(PlayScene, Scene)
public:
    rt::Ref<Entity> runner;
    void begin() override {
        runner = add(rt::make<Runner>());
        runner->x = 5;
        runner->y = 20;
        runner->set_graphic(rt::make<Box>(10, 10, int(0xFFFF0000)));
        // Layer 5 against the static box's layer 10; the test expects the runner to be drawn in
        // front where the two overlap.
        runner->set_layer(5);
        addGraphic(rt::make<Box>(20, 20, int(0xFF0000FF)), 10, 50, 15);
    }
};
BRIM_REFLECT(PlayScene, "enginetest.PlayScene") {}

// Shaped like a game's Main: a logical screen at half the window's size, drawn into the screen bitmap.
class Game : public Engine {
    BRIM_CLASS(Game, Engine)
public:
    int steps = 0;
    void construct() {
        Engine::construct(100, 75, 60, true);
        Brim::renderMode = 1 << RenderMode::BUFFER()->index();
        addChild(rt::getField(Brim::screen, "_sprite").as<nme::display::Sprite>());
        Brim::set_scene(rt::make<PlayScene>());
    }
    void update() override {
        ++steps;
        Engine::update();
    }
};
BRIM_REFLECT(Game, "enginetest.Game") {}

}  // namespace smoketest

TEST(GameSmoke, HundredStepsHeadlessShowTheDrawnScene) {
    enginetest::resetBrim();
    nme::backend::HeadlessApp app(200, 150, 60, 0);
    rt::Ref<smoketest::Game> game;
    nme::Lib::create([&] { game = rt::make<smoketest::Game>(); }, 200, 150, 60, 0, 0, "smoke");
    ASSERT_TRUE(game);
    while (game->steps < 100) app.advance(4);
    ASSERT_EQ(game->steps, 100);

    auto scene = rt::dynamicCast<smoketest::PlayScene>(Brim::get_scene());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->runner->x, 55);

    auto frame = app.captureFrame();
    ASSERT_EQ(frame->get_width(), 200);
    // Converts logical to window pixels, since the screen is scaled by 2.
    auto at = [&](double lx, double ly) { return uint32_t(frame->getPixel32(int(lx * 2), int(ly * 2))); };
    EXPECT_EQ(at(57, 22), 0xFFFF0000u) << "the runner, in front where the boxes overlap";
    EXPECT_EQ(at(68, 30), 0xFF0000FFu) << "the static box";
    EXPECT_EQ(at(7, 22), 0xFF000000u) << "where the runner started: cleared";
    EXPECT_EQ(at(2, 2), 0xFF000000u) << "background";

    // Reset again so this game's state stays out of later tests.
    enginetest::resetBrim();
}
