// The console's operations used before `enable`, twice or out of order, by name as game code
// reaches them: each does nothing or raises a clear error, and leaves the console able to start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/Bitmap.h"
#include "nme/display/Graphics.h"

using com::brimlet::Brim;
using com::brimlet::Engine;
using com::brimlet::Entity;
using com::brimlet::Scene;
using com::brimlet::debug::Console;

namespace {

// Reads a console member by name, the way game code reaches it.
rt::Dynamic field(const rt::Ref<Console>& c, const std::string& name) { return rt::getField(rt::Dynamic(c), name); }
// Counts a list member's elements; a member that is not an array counts as 0.
std::size_t lengthOf(const rt::Ref<Console>& c, const std::string& list) {
    auto a = field(c, list).as<rt::Array>();
    return a ? a->size() : 0;
}

class ConsoleOrder : public testing::Test {
protected:
    // Three 16 by 16 entities at x 40, 100 and 160, all at y 50, are committed by one engine
    // update, and a fourth is left pending.
    void SetUp() override {
        enginetest::resetBrim();
        app = std::make_unique<nme::backend::HeadlessApp>(640, 480);
        enginetest::createWindow(640, 480, [&] { engine = rt::make<Engine>(640, 480, 60.0, true); });
        scene = rt::make<Scene>();
        for (int i = 0; i < 3; ++i) {
            auto e = rt::make<Entity>(40.0 + 60 * i, 50.0);
            e->width = e->height = 16;
            scene->add(e);
        }
        Brim::set_scene(scene);
        engine->update();
        // Waits for the engine's next step: an operation that runs one takes it in.
        scene->add(rt::make<Entity>(300.0, 300.0));
        console = Brim::get_console();
    }
    void TearDown() override {
        // The references held here, and Brim's engine, are cleared before the app goes.
        console = nullptr;
        scene = nullptr;
        engine = nullptr;
        Brim::engine = nullptr;
        app.reset();
        enginetest::resetBrim();
    }

    std::unique_ptr<nme::backend::HeadlessApp> app;
    rt::Ref<Engine> engine;
    rt::Ref<Scene> scene;
    rt::Ref<Console> console;
};

// One console method, called by name with its arguments.
struct Call {
    const char* name;
    rt::Args args;
};

TEST_F(ConsoleOrder, EveryOperationBeforeEnableDoesNothing) {
    // The press that tools and buttons answer, over the first entity and the button bar's place.
    app->mouseDown(40, 50);
    app->advance(0);
    // The calls cover every tool: reading, selection, dragging, panning, the camera, stepping,
    // resizing and the two views.
    const std::vector<Call> calls = {
        {"updateButtons", {}},      {"updateScrolling", {}},   {"startScrolling", {}},
        {"updateEntityCount", {}},  {"updateDebugRead", {}},   {"updateFPSRead", {}},
        {"updateLog", {}},          {"updateEntityLists", {}}, {"renderEntities", {}},
        {"selectAll", {}},          {"startSelection", {}},    {"updateSelection", {}},
        {"selectEntities", {rt::make<nme::geom::Rectangle>(0, 0, 640, 480)}},
        {"startDragging", {}},      {"updateDragging", {}},    {"moveSelected", {5, 5}},
        {"startPanning", {}},       {"updatePanning", {}},     {"panCamera", {5, 5}},
        {"setCamera", {50, 60}},    {"updateKeyPanning", {}},  {"updateKeyMoving", {}},
        {"stepFrame", {}},          {"onResize", {rt::Dynamic()}},
        {"update", {}},             {"set_debug", {true}},     {"set_paused", {true}},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Each operation runs twice, so a repeated call on a console that has not started is
        // checked as well.
        for (int twice = 0; twice < 2; ++twice) rt::callMethod(console, call.name, call.args);
        // The camera still at 0,0 shows that panCamera, setCamera and the panning tools did
        // nothing.
        EXPECT_EQ(Brim::camera->x, 0);
        EXPECT_EQ(Brim::camera->y, 0);
        // The entity added after the last engine update is still pending, so a count of 3 means
        // neither stepFrame nor update stepped the engine.
        EXPECT_EQ(scene->get_count(), 3) << "the engine was stepped";
        EXPECT_FALSE(engine->paused);
        // Every list the console fills from the scene stays empty.
        for (const char* list : {"ENTITY_LIST", "SCREEN_LIST", "SELECT_LIST", "LAYER_LIST"})
            EXPECT_EQ(lengthOf(console, list), 0u) << list;
        EXPECT_TRUE(field(console, "_entScreen").as<nme::display::Sprite>()->get_graphics()->empty());
        // No backdrop image was made, and the console's sprite was never put on the stage.
        EXPECT_FALSE(field(console, "_back").as<nme::display::Bitmap>()->get_bitmapData());
        EXPECT_FALSE(field(console, "_sprite").as<nme::display::Sprite>()->get_parent());
        EXPECT_FALSE(console->get_paused());
        EXPECT_FALSE(console->get_debug());
    }
    // Every entity is still at y 50, so neither moveSelected nor the drag tools moved anything.
    auto all = rt::make<rt::Array>();
    scene->getAll(all);
    ASSERT_EQ(all->size(), 3u);
    for (const auto& v : all->values()) EXPECT_EQ(v.as<Entity>()->y, 50);

    // And it still starts as a new one does.
    console->enable();
    EXPECT_TRUE(field(console, "_enabled").asBool());
    EXPECT_EQ(field(console, "_sprite").as<nme::display::Sprite>()->get_parent(), &app->stage());
    // After the calls above, enable writes exactly one entry to LOG, as it does on a console that
    // was never used.
    EXPECT_EQ(lengthOf(console, "LOG"), 1u);
}

TEST_F(ConsoleOrder, EnableTwiceAndInitAfterEnableChangeNothing) {
    console->enable();
    auto sprite = field(console, "_sprite");
    const std::size_t logged = lengthOf(console, "LOG");
    // A second enable must add nothing to LOG.
    console->enable();
    EXPECT_EQ(lengthOf(console, "LOG"), logged) << "a second banner";

    std::string error;
    try {
        // init called by name after enable must throw, and leave the sprite, the log and the three
        // starting watch names as they were.
        rt::callMethod(console, "init", {});
    } catch (const rt::Error& e) {
        error = e.text();
    }
    EXPECT_EQ(error, "Console.init cannot run once the console is enabled");
    EXPECT_EQ(field(console, "_sprite"), sprite);
    EXPECT_EQ(lengthOf(console, "LOG"), logged);
    EXPECT_EQ(lengthOf(console, "WATCH_LIST"), 3u);
    // The console still works: a pause and a resume.
    EXPECT_TRUE(console->set_paused(true));
    EXPECT_TRUE(engine->paused);
    EXPECT_FALSE(console->set_paused(false));
}

}  // namespace
