// The SDL backend's joystick path without hardware: SDL's virtual joystick, under SDL's dummy video
// and audio drivers, read by the engine's Input through the backend's own main loop, the
// platform's event queue and the stage, as a real pad is.

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/Joystick.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/backend/SdlBackend.h"
#include "nme/system/System.h"

using com::brimlet::Brim;
using com::brimlet::utils::Input;

namespace sdljoysticktest {

// One phase of the script: called once per engine step until it answers true.
struct Phase {
    std::string name;
    std::function<bool()> step;
};

// Runs the script from its update, one engine step at a time, and ends the main loop after the
// last phase or when a phase has waited too long.
class ScriptScene : public com::brimlet::Scene {
    BRIM_CLASS(ScriptScene, com::brimlet::Scene)
public:
    std::vector<Phase> phases;
    std::size_t current = 0;
    int waited = 0;
    std::string timedOut;

    void update() override {
        Scene::update();
        if (current >= phases.size()) return;
        if (phases[current].step()) {
            ++current;
            waited = 0;
        } else if (++waited > 300) {  // five seconds of steps
            timedOut = phases[current].name;
            current = phases.size();
        }
        if (current >= phases.size()) nme::system::System::exit(0);
    }
};

BRIM_REFLECT(ScriptScene, "sdljoysticktest.ScriptScene") {}

}  // namespace sdljoysticktest

namespace {

using sdljoysticktest::Phase;
using sdljoysticktest::ScriptScene;

// What the engine read in the step where a phase's wait ended.
struct Seen {
    bool pressed = false, held = false;
    double axis1 = 0, axis2 = 0, axis3 = 0, hatX = 0, hatY = 0;
    int joysticks = 0, tables = 0;
};

Seen look(int button) {
    auto j = Input::joystick(0);
    Seen s;
    s.pressed = j->pressed(button);
    s.held = j->check(button);
    s.axis1 = j->getAxis(1);
    s.axis2 = j->getAxis(2);
    s.axis3 = j->getAxis(3);
    s.hatX = j->hat->x;
    s.hatY = j->hat->y;
    s.joysticks = Input::get_joysticks();
    auto table = rt::getStatic(Input::staticClass(), "_joysticks");
    s.tables = int(rt::fieldNames(table).size());
    return s;
}

class SdlJoystick : public testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        // The dummy driver never gives its window the focus, and without it SDL drops pad events.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        enginetest::resetBrim();
        nme::core::Platform::reset(std::make_unique<nme::backend::SdlBackend>());
    }
    void TearDown() override {
        if (pad) SDL_JoystickClose(pad);
        engine = nullptr;
        enginetest::resetBrim();
        nme::core::Platform::reset(std::make_unique<nme::backend::HeadlessBackend>());
        SDL_ResetHints();
    }

    // Opens the window, starts the engine on the script and runs the main loop until it ends.
    void run(std::vector<Phase> phases) {
        auto scene = rt::make<ScriptScene>();
        scene->phases = std::move(phases);
        nme::Lib::create(
            [&] {
                engine = rt::make<com::brimlet::Engine>(320, 240, 60.0, true);
                Brim::set_scene(scene);
            },
            320, 240, 60, 0, 0, "pad");
        EXPECT_EQ(scene->timedOut, "") << "timed out waiting";
        EXPECT_EQ(scene->current, scene->phases.size());
    }

    // A pad of 3 axes, 4 buttons and a hat, held open by the test to set its controls.
    int attach() {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        EXPECT_NE(pad, nullptr) << SDL_GetError();
        return index;
    }
    void detach(int index) {
        SDL_JoystickClose(pad);
        pad = nullptr;
        EXPECT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    }

    rt::Ref<com::brimlet::Engine> engine;
    SDL_Joystick* pad = nullptr;
};

TEST_F(SdlJoystick, AVirtualPadIsReadByInput) {
    int index = -1;
    Seen down, held, moved, removed, again;
    run({
        {"attach and press",
         [&] {
             index = attach();
             SDL_JoystickSetVirtualAxis(pad, 0, 32767);
             SDL_JoystickSetVirtualAxis(pad, 1, -16384);
             SDL_JoystickSetVirtualAxis(pad, 2, 3000);  // inside the dead zone
             SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
             SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHTUP);
             return true;
         }},
        {"the pad's first events",
         [&] {
             if (Input::get_joysticks() == 0) return false;
             down = look(2);
             return true;
         }},
        {"the next step",
         [&] {
             held = look(2);
             SDL_JoystickSetVirtualButton(pad, 2, SDL_RELEASED);
             SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED);
             SDL_JoystickSetVirtualAxis(pad, 0, -32768);
             SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTDOWN);
             return true;
         }},
        {"release and move",
         [&] {
             if (!Input::joystick(0)->check(3)) return false;
             moved = look(2);
             detach(index);
             return true;
         }},
        {"removal",
         [&] {
             // SDL lets go of what the pad held as it goes.
             if (Input::joystick(0)->check(3)) return false;
             removed = look(3);
             index = attach();
             SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
             return true;
         }},
        {"plugged in again",
         [&] {
             if (!Input::joystick(0)->pressed(1)) return false;
             again = look(1);
             detach(index);
             return true;
         }},
    });

    EXPECT_FALSE(Input::multiTouchSupported);  // the dummy driver has no touch screen

    EXPECT_TRUE(down.pressed);
    EXPECT_TRUE(down.held);
    EXPECT_EQ(down.axis1, 1);
    EXPECT_DOUBLE_EQ(down.axis2, -16384 / 32767.0);
    EXPECT_EQ(down.axis3, 0);
    EXPECT_EQ(down.hatX, 1);
    EXPECT_EQ(down.hatY, -1);  // up is negative, as on the screen
    EXPECT_EQ(down.joysticks, 1);

    EXPECT_FALSE(held.pressed);
    EXPECT_TRUE(held.held);

    EXPECT_FALSE(moved.held);
    EXPECT_EQ(moved.axis1, -1);
    EXPECT_DOUBLE_EQ(moved.axis2, -16384 / 32767.0);
    EXPECT_EQ(moved.hatX, -1);
    EXPECT_EQ(moved.hatY, 1);

    EXPECT_FALSE(removed.held);
    EXPECT_EQ(removed.axis1, 0);
    EXPECT_EQ(removed.axis2, 0);
    EXPECT_EQ(removed.hatX, 0);
    EXPECT_EQ(removed.hatY, 0);
    EXPECT_EQ(removed.joysticks, 1);  // until its connection time runs out

    // The new connection is the same joystick to the engine, not a second one.
    EXPECT_TRUE(again.pressed);
    EXPECT_EQ(again.tables, 1);
    EXPECT_EQ(again.joysticks, 1);
}

}  // namespace
