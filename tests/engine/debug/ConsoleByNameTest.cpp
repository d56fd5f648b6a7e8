// Writes by name to what the console and its layer list keep in step: refused or checked with the
// runtime's error, nothing changed by a refused write, and the console still works afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ErrorText.h"
#include "engine/EngineTestSupport.h"
#include "com/brimlet/debug/LayerList.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

using com::brimlet::Brim;
using com::brimlet::Engine;
using com::brimlet::Entity;
using com::brimlet::Scene;
using com::brimlet::debug::Console;
using com::brimlet::debug::LayerList;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// This is the prefix of every error message raised by name for the console's members.
const std::string kConsole = "com.brimlet.debug.Console.";

// One write by name: the member, the value, and the exact error text expected, or NO_ERROR when
// the value must be stored.
struct Write {
    const char* member;
    rt::Dynamic value;
    std::string error;  // testsupport::NO_ERROR: the value is stored
};

// Values as by name: an array (a live view, a new one on each read) by its elements.
bool same(const rt::Dynamic& a, const rt::Dynamic& b) {
    // Each read of an array member by name returns a fresh view, so two reads never compare equal
    // as Dynamics; their element lists are compared instead.
    auto x = a.as<rt::Array>(), y = b.as<rt::Array>();
    if (x && y) return x->values() == y->values();
    // Anything that is not an array on both sides is compared by value.
    return a == b;
}

using testsupport::errorOf;

// Each test gets a headless 640 by 480 app, an engine made inside its window, and a scene of five
// 16 by 16 entities at x 50, 130, 210, 290 and 370, all at y 100.
class ConsoleByName : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        app = std::make_unique<nme::backend::HeadlessApp>(640, 480);
        enginetest::createWindow(640, 480, [&] { engine = rt::make<Engine>(640, 480, 60.0, true); });
        auto scene = rt::make<Scene>();
        for (int i = 0; i < 5; ++i) {
            auto e = rt::make<Entity>(50.0 + 80 * i, 100.0);
            e->width = e->height = 16;
            scene->add(e);
        }
        Brim::set_scene(scene);
        // One engine update commits the added entities into the scene before the console reads
        // them.
        engine->update();
        console = Brim::get_console();
    }
    void TearDown() override {
        // The references held here, and Brim's engine, are cleared before the app goes, so none of
        // them outlives it.
        console = nullptr;
        engine = nullptr;
        Brim::engine = nullptr;
        app.reset();
        enginetest::resetBrim();
    }
    // The console's ordinary life: enabled, paused in both views, a press, steps.
    void useIt() {
        console->enable();
        for (bool debug : {true, false}) {
            console->set_paused(true);
            console->set_debug(debug);
            app->mouseDown(100, 100);
            app->advance(0);
            // Three console updates, each followed by an Input step, so the held press spans
            // several frames.
            for (int i = 0; i < 3; ++i) {
                console->update();
                com::brimlet::utils::Input::update();
            }
            app->mouseUp(100, 100);
            app->advance(0);
            console->update();
            // Unpausing and one more update leave the console running before the other view is
            // tried.
            console->set_paused(false);
            console->update();
        }
    }

    std::unique_ptr<nme::backend::HeadlessApp> app;
    rt::Ref<Engine> engine;
    rt::Ref<Console> console;
};

TEST_F(ConsoleByName, KeptStateRefusesAndCheckedStateIsChecked) {
    // Refused members come first; the last entries show checked members storing a value in range
    // (_logScroll 0.25, a Rectangle) and unchecked ones storing any value, up to the largest
    // 32-bit int for toggleKey.
    const std::vector<Write> writes = {
        // Before enable, a console that believed itself enabled ran its update on images not loaded.
        {"_enabled", true, kConsole + "_enabled is read-only by name"},
        {"_paused", true, kConsole + "_paused is read-only by name"},
        {"_debug", true, kConsole + "_debug is read-only by name"},
        {"ENTITY_LIST", rt::Dynamic(), kConsole + "ENTITY_LIST is read-only by name"},
        {"LAYER_LIST", rt::make<rt::Array>(), kConsole + "LAYER_LIST is read-only by name"},
        {"_logLines", 1000000, kConsole + "_logLines is read-only by name"},
        {"_logHeight", -5, kConsole + "_logHeight is read-only by name"},
        {"_logBarGlobal", rt::Dynamic(), kConsole + "_logBarGlobal is read-only by name"},
        {"_butDebug", rt::Dynamic(), kConsole + "_butDebug is read-only by name"},
        {"_layerList", rt::Dynamic(), kConsole + "_layerList is read-only by name"},
        {"_sprite", rt::make<nme::display::Sprite>(), kConsole + "_sprite is read-only by name"},
        {"width", 5, kConsole + "width is read-only by name"},
        {"_logScroll", kNaN, kConsole + "_logScroll must be in 0..1"},
        {"_logScroll", -0.5, kConsole + "_logScroll must be in 0..1"},
        {"_logScroll", 0.25, testsupport::NO_ERROR},
        {"_entRect", rt::Dynamic(), kConsole + "_entRect must be a Rectangle"},
        {"_entRect", rt::make<nme::geom::Point>(1, 2), kConsole + "_entRect must be a Rectangle"},
        {"_entRect", rt::make<nme::geom::Rectangle>(1, 2, 3, 4), testsupport::NO_ERROR},
        {"_format", rt::Dynamic(), kConsole + "_format must be a TextFormat"},
        {"_scrolling", true, testsupport::NO_ERROR},
        {"toggleKey", 2147483647, testsupport::NO_ERROR},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.member);
        const rt::Dynamic before = rt::getField(console, w.member);
        // Both setField and setProperty are tried, and each must give the same outcome.
        EXPECT_EQ(errorOf([&] { rt::setField(console, w.member, w.value); }), w.error);
        EXPECT_EQ(errorOf([&] { rt::setProperty(console, w.member, w.value); }), w.error);
        // An accepted write must leave the new value behind, and a refused one the value read
        // before it.
        EXPECT_TRUE(same(rt::getField(console, w.member), w.error == testsupport::NO_ERROR ? w.value : before));
    }
    // The refused write of true to _enabled left the console disabled, so the enable in useIt
    // still runs its full start.
    EXPECT_FALSE(rt::getField(console, "_enabled").asBool());
    useIt();
    EXPECT_TRUE(rt::getField(console, "_enabled").asBool());
}

TEST_F(ConsoleByName, TheWatchListStillReadsWatchedMembersByName) {
    useIt();
    console->set_paused(true);
    console->set_debug(true);
    // watch is called by name with one member the entities have and one name that no member
    // carries.
    rt::callMethod(console, "watch", {rt::make<rt::Array>(rt::Args{"width", "nothing"})});
    // The rectangle spans x 45 to 55 and y 95 to 105, so it holds only the first entity, at
    // 50,100; the next one sits at x 130.
    console->selectEntities(rt::make<nme::geom::Rectangle>(45, 95, 10, 10));
    console->updateDebugRead();
    const std::string text = rt::getField(console, "_debReadText1").as<nme::text::TextField>()->get_text();
    // The read shows the starting watch names x, y and layer, then the newly watched width with
    // the entity's value of 16.
    EXPECT_NE(text.find("\nx: 50\ny: 100\nlayer: 10\nwidth: 16"), std::string::npos) << text;
    // A watched name with no member behind it is left out of the read.
    EXPECT_EQ(text.find("nothing"), std::string::npos) << text;
}

TEST(LayerListByName, VelocityDragAndFormatAreChecked) {
    enginetest::resetBrim();
    auto list = rt::make<LayerList>();
    const std::string name = "com.brimlet.debug.LayerList.";
    // _velocity takes any finite number, negative ones included; _textFormat must be a TextFormat,
    // and _removeList is refused outright.
    const std::vector<Write> writes = {
        {"_velocity", kNaN, name + "_velocity must be a finite number"},
        {"_velocity", std::numeric_limits<double>::infinity(), name + "_velocity must be a finite number"},
        {"_velocity", -3.0, testsupport::NO_ERROR},
        {"_textFormat", rt::Dynamic(), name + "_textFormat must be a TextFormat"},
        {"_removeList", rt::make<rt::Array>(rt::Args{list}), name + "_removeList is read-only by name"},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.member);
        const rt::Dynamic before = rt::getField(list, w.member);
        EXPECT_EQ(errorOf([&] { rt::setField(list, w.member, w.value); }), w.error);
        EXPECT_TRUE(same(rt::getField(list, w.member), w.error == testsupport::NO_ERROR ? w.value : before));
    }
    // A NaN and a negative drag are both refused, and DRAG keeps 0.8.
    for (double drag : {kNaN, -0.8}) {
        EXPECT_EQ(errorOf([&] { rt::setStatic(LayerList::staticClass(), "DRAG", drag); }),
                  name + "DRAG must be a finite number of 0 or more");
        EXPECT_EQ(LayerList::DRAG, 0.8);
    }
    // A velocity of -3 still decays to 0.
    for (int i = 0; i < 4; ++i) list->update();
    EXPECT_EQ(rt::getField(list, "_velocity").asFloat(), 0);
    // Brim is reset again, so nothing this test changed reaches later tests.
    enginetest::resetBrim();
}

}  // namespace
