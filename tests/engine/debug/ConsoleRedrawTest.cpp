// The debug view leaves its marks and its read-out's backing as they are when what they show did
// not change. Each situation's frame is compared, byte for byte, with the frame of the same
// console made to draw them anew; the entity lists against the scene they come from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "com/brimlet/masks/Circle.h"
#include "engine/EngineTestSupport.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/Graphics.h"
#include "nme/render/StageRenderer.h"

using com::brimlet::Brim;
using com::brimlet::Engine;
using com::brimlet::Entity;
using com::brimlet::Scene;
using com::brimlet::debug::Console;

namespace {

constexpr int kWidth = 320, kHeight = 240;

class ConsoleRedraw : public testing::Test {
public:
    void SetUp() override {
        enginetest::resetBrim();
        app = std::make_unique<nme::backend::HeadlessApp>(kWidth, kHeight);
        enginetest::createWindow(kWidth, kHeight, [&] { engine = rt::make<Engine>(kWidth, kHeight, 60.0, true); });
        scene = rt::make<Scene>();
        // Overlapping boxes of several sizes and origins on three layers, one with a mask.
        for (int i = 0; i < 12; ++i) {
            auto e = rt::make<Entity>(30.0 + 19 * i, 40.0 + (i * 37) % 150);
            e->width = 10 + 4 * (i % 4);
            e->height = 12 + 3 * (i % 3);
            e->originX = i % 3;
            e->originY = i % 2;
            e->set_layer(i % 3);
            scene->add(e);
            entities.push_back(e);
        }
        // Off screen until a situation brings it on.
        circle = rt::make<com::brimlet::masks::Circle>(9, 2, 2);
        masked = rt::make<Entity>(-200.0, 100.0);
        masked->width = masked->height = 18;
        masked->set_mask(circle);
        masked->set_layer(1);
        scene->add(masked);
        Brim::set_scene(scene);
        engine->update();
        engine->render();
        console = Brim::get_console();
        console->enable();
        console->set_paused(true);
        frame = rt::make<nme::display::BitmapData>(kWidth, kHeight, false, int(0xFF000000));
    }
    void TearDown() override {
        console = nullptr;
        circle = nullptr;
        masked = nullptr;
        entities.clear();
        scene = nullptr;
        engine = nullptr;
        Brim::engine = nullptr;
        app.reset();
        enginetest::resetBrim();
    }

    std::vector<std::uint32_t> composite() {
        nme::render::renderStage(app->stage(), *frame);
        std::vector<std::uint32_t> bytes;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint32_t* row = frame->pixels() + std::size_t(y) * frame->stride();
            bytes.insert(bytes.end(), row, row + kWidth);
        }
        return bytes;
    }
    rt::Ref<nme::display::Graphics> graphicsOf(const char* sprite) {
        return rt::getField(rt::Dynamic(console), sprite).as<nme::display::Sprite>()->get_graphics();
    }
    // The same console drawing its marks and read-out anew: their drawings cleared, as by name,
    // so nothing of the last draw is left to keep.
    void drawAnew() {
        graphicsOf("_entScreen")->clear();
        graphicsOf("_debRead")->clear();
        console->renderEntities();
        console->updateDebugRead();
    }

    std::unique_ptr<nme::backend::HeadlessApp> app;
    rt::Ref<Engine> engine;
    rt::Ref<Scene> scene;
    std::vector<rt::Ref<Entity>> entities;
    rt::Ref<Entity> masked;
    rt::Ref<com::brimlet::masks::Circle> circle;
    rt::Ref<Console> console;
    rt::Ref<nme::display::BitmapData> frame;
};

struct Situation {
    const char* name;
    bool running;  // the game steps behind the paused console
    // The change, made as the game or the console's user makes it; the console steps after it.
    std::function<void(ConsoleRedraw&)> change;
    bool redraws;  // whether the marks are drawn again
};

TEST_F(ConsoleRedraw, KeptMarksAreTheMarksDrawnAnew) {
    auto rect = [](double x, double y, double w, double h) { return rt::make<nme::geom::Rectangle>(x, y, w, h); };
    const std::vector<Situation> situations = {
        {"paused, nothing", false, [](ConsoleRedraw&) {}, false},
        {"running, nothing", true, [](ConsoleRedraw&) {}, false},
        {"running, one entity moved", true, [](ConsoleRedraw& t) { t.entities[3]->x += 5; }, true},
        {"running, every entity moved", true,
         [](ConsoleRedraw& t) {
             for (auto& e : t.entities) e->y -= 1;
         },
         true},
        {"running, a box resized", true, [](ConsoleRedraw& t) { t.entities[7]->width += 3; }, true},
        {"running, an origin moved", true, [](ConsoleRedraw& t) { t.entities[2]->originY += 2; }, true},
        {"running, an entity left the screen", true, [](ConsoleRedraw& t) { t.entities[0]->x = -500; }, true},
        {"running, the camera moved", true, [](ConsoleRedraw&) { Brim::camera->x += 7; }, true},
        {"running, an entity added", true,
         [](ConsoleRedraw& t) {
             auto e = rt::make<Entity>(150.0, 120.0);
             e->width = e->height = 20;
             t.scene->add(e);
             t.engine->update();
         },
         true},
        {"running, an entity removed", true,
         [](ConsoleRedraw& t) {
             t.scene->remove(t.entities[4]);
             t.engine->update();
         },
         true},
        {"paused, a selection", false, [&](ConsoleRedraw& t) { t.console->selectEntities(rect(0, 0, 120, 240)); },
         true},
        {"paused, the selection again", false,
         [&](ConsoleRedraw& t) {
             t.console->selectEntities(rect(0, 0, 120, 240));
             t.console->renderEntities();
         },
         false},
        {"paused, all selected", false, [](ConsoleRedraw& t) { t.console->selectAll(); }, true},
        {"paused, selected moved", false,
         [&](ConsoleRedraw& t) {
             t.console->selectEntities(rect(100, 0, 80, 240));
             t.console->moveSelected(2, 1);
         },
         true},
        {"paused, camera panned", false, [](ConsoleRedraw& t) { t.console->panCamera(3, -2); }, true},
        {"paused, camera set where it is", false,
         [](ConsoleRedraw& t) { t.console->setCamera(int(Brim::camera->x), int(Brim::camera->y)); }, false},
        {"paused, output view and back", false,
         [](ConsoleRedraw& t) {
             t.console->set_debug(false);
             t.console->set_debug(true);
         },
         false},
        // A mask draws from state of its own: marks with one on screen are always drawn again.
        {"running, a masked entity came on screen", true, [](ConsoleRedraw& t) { t.masked->x = 200; }, true},
        {"running, its mask grew", true, [](ConsoleRedraw& t) { t.circle->set_radius(14); }, true},
        {"running, nothing, a mask on screen", true, [](ConsoleRedraw&) {}, true},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        engine->paused = !s.running;
        console->update();
        composite();
        const auto version = graphicsOf("_entScreen")->version();
        s.change(*this);
        console->update();
        if (!s.running) console->renderEntities();
        const auto kept = composite();
        EXPECT_EQ(graphicsOf("_entScreen")->version() != version, s.redraws);
        drawAnew();
        EXPECT_TRUE(kept == composite()) << "the marks left as they were are not the marks drawn anew";
    }
}

TEST_F(ConsoleRedraw, ReadOutBackingFollowsItsText) {
    engine->paused = true;
    console->update();
    auto back = graphicsOf("_debRead");
    const auto version = back->version();
    console->update();
    EXPECT_EQ(back->version(), version) << "an unchanged read-out was drawn again";
    // One entity selected: the read-out lists its watched values and grows.
    console->selectEntities(rt::make<nme::geom::Rectangle>(entities[1]->x - 1, entities[1]->y - 1, 2, 2));
    ASSERT_EQ(rt::getField(rt::Dynamic(console), "SELECT_LIST").as<rt::Array>()->size(), 1u);
    console->renderEntities();
    console->update();
    EXPECT_NE(back->version(), version);
    const auto grown = composite();
    drawAnew();
    EXPECT_TRUE(grown == composite());
}

// Each mark is white exactly when its entity is selected, for a selection of many.
TEST_F(ConsoleRedraw, MarksOfTheSelectedAreWhite) {
    for (int i = 0; i < 400; ++i) {
        auto e = rt::make<Entity>(5.0 + (i % 25) * 12, 8.0 + (i / 25) * 14);
        e->width = e->height = 4;
        scene->add(e);
    }
    engine->update();
    console->updateEntityLists(true);
    std::set<const Entity*> selected;
    for (const auto& box : {std::vector<double>{0, 0, 150, 240}, std::vector<double>{60, 30, 200, 90}}) {
        console->selectEntities(rt::make<nme::geom::Rectangle>(box[0], box[1], box[2], box[3]));
        selected.clear();
        for (const auto& v : enginetest::itemsOf(rt::Dynamic(console), "SELECT_LIST")) selected.insert(v.as<Entity>().get());
        ASSERT_GT(selected.size(), 100u) << enginetest::itemsOf(rt::Dynamic(console), "SCREEN_LIST").size() << " on screen";
        console->renderEntities();
        // Where each mark (a 6 x 6 square) is drawn, in which colour.
        std::map<std::pair<double, double>, std::uint32_t> marks;
        auto g = graphicsOf("_entScreen");
        std::uint32_t colour = 0;
        for (const auto& c : g->commands()) {
            if (c.kind == nme::display::Graphics::Command::LineStyle) colour = c.color;
            if (c.kind != nme::display::Graphics::Command::Path) continue;
            for (std::size_t i = c.first; i + 2 < c.first + c.count; ++i) {
                const auto& a = g->pathOps()[i];
                const auto& b = g->pathOps()[i + 1];
                const auto& d = g->pathOps()[i + 2];
                if (a.kind == a.Move && b.p[0] - a.p[0] == 6 && d.p[1] - a.p[1] == 6) marks[{a.p[0], a.p[1]}] = colour;
            }
        }
        const auto onScreen = enginetest::itemsOf(rt::Dynamic(console), "SCREEN_LIST");
        ASSERT_GT(onScreen.size(), 400u);
        for (const auto& v : onScreen) {
            const auto e = v.as<Entity>();
            const auto at = marks.find({e->x - 3, e->y - 3});
            ASSERT_NE(at, marks.end());
            EXPECT_EQ(at->second, selected.count(e.get()) ? 0xFFFFFFu : 0x00FF00u) << e->x << ", " << e->y;
        }
    }
}

// The layers listed are those of the entities, each once and in order; without a fetch, a layer
// listed before stays listed.
TEST_F(ConsoleRedraw, LayerListFollowsTheEntities) {
    auto layers = [&] {
        std::vector<int> out;
        for (const auto& v : enginetest::itemsOf(rt::Dynamic(console), "LAYER_LIST")) out.push_back(v.asInt());
        return out;
    };
    console->updateEntityLists(true);
    EXPECT_EQ(layers(), (std::vector<int>{0, 1, 2}));
    entities[4]->set_layer(-3);
    entities[8]->set_layer(9);
    console->updateEntityLists(false);
    EXPECT_EQ(layers(), (std::vector<int>{-3, 0, 1, 2, 9}));
    rt::getField(rt::Dynamic(console), "LAYER_LIST").as<rt::Array>()->push(5);
    entities[2]->set_layer(4);
    console->updateEntityLists(false);
    // Out of order, the list is read as it is: a layer goes after the last one not greater, and
    // 9, listed but not at the end, is listed again there.
    EXPECT_EQ(layers(), (std::vector<int>{-3, 0, 1, 2, 4, 9, 5, 9}));
    console->updateEntityLists(true);
    std::set<int> want;
    for (const auto& e : entities) want.insert(e->get_layer());
    EXPECT_EQ(layers(), std::vector<int>(want.begin(), want.end()));
}

}  // namespace
