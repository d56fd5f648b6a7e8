// Enabling the console before any engine exists: a clear error that changes nothing, and the
// console enables once the engine is on its stage.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "com/brimlet/debug/Console.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"

using com::brimlet::Brim;
using com::brimlet::Engine;
using com::brimlet::Scene;

namespace {

class ConsoleEnableTest : public testing::Test {
protected:
    void SetUp() override { enginetest::resetBrim(); }
    void TearDown() override { enginetest::resetBrim(); }
};

TEST_F(ConsoleEnableTest, BeforeAnyEngineIsAClearErrorAndLaterWorks) {
    auto console = Brim::get_console();
    std::string error;
    try {
        console->enable();
    } catch (const rt::Error& e) {
        error = e.text();
    }
    EXPECT_EQ(error, "Console.enable needs a running Engine: create the Engine first.");
    EXPECT_FALSE(rt::getField(console, "_enabled").asBool());
    EXPECT_FALSE(rt::getField(console, "_sprite").as<nme::display::Sprite>()->get_parent());
    // By name, as game code reaches it, the same.
    EXPECT_THROW(rt::callMethod(console, "enable", {}), rt::Error);

    {
        nme::backend::HeadlessApp app(320, 200, 60, 0);
        rt::Ref<Engine> engine;
        nme::Lib::create([&] { engine = rt::make<Engine>(320, 200, 60, true); }, 320, 200, 60, 0, 0, "console");
        ASSERT_TRUE(engine);
        console->enable();
        EXPECT_TRUE(rt::getField(console, "_enabled").asBool());
        EXPECT_EQ(rt::getField(console, "_sprite").as<nme::display::Sprite>()->get_parent(), &app.stage());
        rt::setStatic(Brim::staticClass(), "_scene", rt::make<Scene>());
        Brim::engine = nullptr;
    }
}

}  // namespace
