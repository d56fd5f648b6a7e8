/*
 * Tests how touch and joystick input reaches Input and how it reads from one step to the next.
 * Each test posts backend-style InputEvents to the headless platform's queue and dispatches them
 * with deliver(). It then reads touches and joysticks through Input's accessors or by reflection,
 * and calls Input::update itself to close a step. start() rebuilds the platform and enables Input,
 * so every case begins with no touches and no joysticks. The last test does the same through a
 * real Engine on the manual clock, using a scene that records what it reads in each engine step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/JoyButtonState.h"
#include "com/brimlet/utils/Joystick.h"
#include "com/brimlet/utils/Touch.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/core/InputEvent.h"
#include "nme/events/JoystickEvent.h"
#include "nme/events/TouchEvent.h"
#include "nme/ui/Multitouch.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"

using com::brimlet::Brim;
using com::brimlet::utils::Input;
using com::brimlet::utils::JoyButtonState;
using com::brimlet::utils::Joystick;
using com::brimlet::utils::Touch;
using nme::core::InputEvent;
using nme::core::Platform;
using Kind = InputEvent::Kind;

namespace {

// One step's length at 60 steps per second. start() puts it in Brim::elapsed, so each
// Input::update ages a touch by this much.
const double kStep = 1.0 / 60;

// Touch and joystick events reach Input as the backends deliver them: posted to the platform's
// queue and dispatched on the stage between two steps; the test closes each step itself.
class TouchJoystickTest : public testing::Test {
protected:
    // Every test starts on a touch-capable platform with Input listening. Tests that need other
    // settings call start again.
    void SetUp() override { start(true); }
    // Hands the next test the state left by enginetest::resetBrim, whatever this test changed.
    void TearDown() override { enginetest::resetBrim(); }

    // The process's start-up state on a fresh platform (with or without touch support), and Input
    // enabled on its stage.
    void start(bool touchSupported) {
        // The reset comes first, so the new stage replaces the old one rather than sitting beside
        // it.
        enginetest::resetBrim();
        auto backend = std::make_unique<nme::backend::HeadlessBackend>();
        backend->setTouchSupported(touchSupported);
        // Input::enable must follow this line: it attaches its listeners to Brim::stage and reads
        // the backend's touch support, as EnableListensForTouchOnlyWhereSupported shows.
        Brim::stage = Platform::reset(std::move(backend)).stage();
        Input::enable();
        Brim::elapsed = kStep;
    }

    // Only queues the event. Input sees nothing until deliver() runs the platform.
    static void touch(Kind kind, int id, double x = 0, double y = 0) {
        InputEvent e;
        e.kind = kind;
        e.id = id;
        e.x = x;
        e.y = y;
        Platform::get().post(e);
    }
    static void joy(Kind kind, int device, int id = 0, double x = 0, double y = 0, std::vector<double> axis = {}) {
        InputEvent e;
        e.kind = kind;
        e.device = device;
        e.id = id;
        e.x = x;
        e.y = y;
        e.axis = std::move(axis);
        Platform::get().post(e);
    }
    // A button event carries only device and button id; position and axes stay zero.
    static void button(int device, int id, bool down) {
        joy(down ? Kind::JoyButtonDown : Kind::JoyButtonUp, device, id);
    }
    // Runs whatever is due at the platform's current time, which dispatches the queued events to
    // the stage. It calls no Input::update, so tests read the state between two steps.
    static void deliver() {
        Platform& p = Platform::get();
        p.runDue(p.nowMs());
    }
    // _touchNum is a running count, not the table's size: each begin adds one and each end takes
    // one away, even for an unknown id (-1) or a repeated begin (2).
    static int touchNum() { return rt::getStatic(Input::staticClass(), "_touchNum").asInt(); }
    // Walks every touch and keeps the one with this id. The result is null when there is none.
    static rt::Ref<Touch> touchOf(int id) {
        rt::Ref<Touch> found;
        Input::touchPoints(rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
            if (auto t = a[0].as<Touch>(); t && t->id == id) found = t;
            return {};
        }));
        return found;
    }
    // Ids in the order touchPoints visits them, which TouchPointsVisits… shows to be ascending id.
    static std::vector<int> touchIds() {
        std::vector<int> ids;
        Input::touchPoints(rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
            ids.push_back(a[0].as<Touch>()->id);
            return {};
        }));
        return ids;
    }
};

// --- touches ---

struct TouchEventSpec {
    Kind kind;
    int id;
    double x, y;
};

// One scenario, run as a series of steps. Each step's events are delivered, touch 1 and _touchNum
// are checked, and then the step is closed with Input::update.
struct TouchCase {
    const char* name;
    struct Step {
        std::vector<TouchEventSpec> events;
        double elapsed;  // the length of this step
        // What touch 1 reads in this step (absent: the rest is not checked), and _touchNum.
        bool present;
        bool pressed;
        double time, x, y;
        int touchNum;
    };
    std::vector<Step> steps;
};

// The cases show a touch reading as pressed only while its time is still 0. An update with elapsed
// 0 keeps it there, and the first update with kStep makes it kStep and not pressed.
TEST_F(TouchJoystickTest, TouchStepByStep) {
    const auto B = Kind::TouchBegin, M = Kind::TouchMove, E = Kind::TouchEnd;
    const TouchCase cases[] = {
        {"held over steps, then ended",
         {{{{B, 1, 10, 20}}, kStep, true, true, 0, 10, 20, 1},
          {{}, kStep, true, false, kStep, 10, 20, 1},
          {{}, kStep, true, false, 2 * kStep, 10, 20, 1},
          {{{E, 1, 10, 20}}, kStep, false, false, 0, 0, 0, 0}}},
        {"begun and ended between two steps is never seen",
         {{{{B, 1, 10, 20}, {E, 1, 10, 20}}, kStep, false, false, 0, 0, 0, 0}}},
        {"a move changes the place but not the age",
         {{{{B, 1, 10, 20}}, kStep, true, true, 0, 10, 20, 1},
          {{{M, 1, 30, 40}}, kStep, true, false, kStep, 30, 40, 1},
          {{{M, 1, 31.5, 41.25}}, kStep, true, false, 2 * kStep, 31.5, 41.25, 1}}},
        {"a move without a begin is ignored",
         {{{{M, 1, 30, 40}}, kStep, false, false, 0, 0, 0, 0}, {{}, kStep, false, false, 0, 0, 0, 0}}},
        {"a second begin of one id starts it afresh and counts twice",
         {{{{B, 1, 10, 20}}, kStep, true, true, 0, 10, 20, 1},
          {{{B, 1, 50, 60}}, kStep, true, true, 0, 50, 60, 2},
          {{{E, 1, 50, 60}}, kStep, false, false, 0, 0, 0, 1}}},
        {"an end of an unknown id still counts",
         {{{{E, 1, 0, 0}}, kStep, false, false, 0, 0, 0, -1}}},
        {"steps of no length keep a touch pressed",
         {{{{B, 1, 10, 20}}, 0, true, true, 0, 10, 20, 1},
          {{}, 0, true, true, 0, 10, 20, 1},
          {{}, kStep, true, true, 0, 10, 20, 1},
          {{}, kStep, true, false, kStep, 10, 20, 1}}},
        {"another id leaves touch 1 alone",
         {{{{B, 2, 1, 2}}, kStep, false, false, 0, 0, 0, 1}, {{{E, 2, 1, 2}}, kStep, false, false, 0, 0, 0, 0}}},
    };
    // A fresh platform per case, so no touch or count carries over from the case before.
    for (const auto& c : cases) {
        start(true);
        int n = 0;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(++n));
            for (const auto& e : step.events) touch(e.kind, e.id, e.x, e.y);
            deliver();
            rt::Ref<Touch> t = touchOf(1);
            EXPECT_EQ(bool(t), step.present);
            // A presence mismatch is already reported above; the details are checked only when the
            // touch is both expected and found.
            if (t && step.present) {
                EXPECT_EQ(t->get_pressed(), step.pressed);
                EXPECT_DOUBLE_EQ(t->time, step.time);
                EXPECT_EQ(t->x, step.x);
                EXPECT_EQ(t->y, step.y);
                EXPECT_EQ(t->id, 1);
            }
            EXPECT_EQ(touchNum(), step.touchNum);
            // Set after the checks, so a step's elapsed sets the length of the update that closes
            // it and shows in the next step's time.
            Brim::elapsed = step.elapsed;
            Input::update();
        }
    }
}

// sceneX and sceneY are the screen position plus the camera's offset. For example, camera (200,
// -30) moves (100, 50) to (300, 20), while x and y keep the screen values.
TEST_F(TouchJoystickTest, SceneCoordinatesFollowTheCamera) {
    touch(Kind::TouchBegin, 4, 100, 50);
    deliver();
    rt::Ref<Touch> t = touchOf(4);
    ASSERT_TRUE(t);
    struct Case {
        double cx, cy;
    } cases[] = {{0, 0}, {200, -30}, {-12.5, 0.25}};
    for (const auto& c : cases) {
        Brim::camera->x = c.cx;
        Brim::camera->y = c.cy;
        EXPECT_EQ(t->get_sceneX(), 100 + c.cx);
        EXPECT_EQ(t->get_sceneY(), 50 + c.cy);
        EXPECT_EQ(rt::getProperty(t, "sceneX"), rt::Dynamic(100 + c.cx));
        EXPECT_EQ(t->x, 100);
        EXPECT_EQ(t->y, 50);
    }
    // Puts the camera back after the offsets these cases set.
    Brim::resetCamera();
}

// The touches begin as 7, 2, 5, but are visited as 2, 5, 7: by id, not by arrival.
TEST_F(TouchJoystickTest, TouchPointsVisitsEachTouchByIdAndNeedsACallback) {
    for (int id : {7, 2, 5}) touch(Kind::TouchBegin, id, id, id);
    deliver();
    EXPECT_EQ(touchIds(), (std::vector<int>{2, 5, 7}));

    // Without a callback nothing happens, directly or by name with the argument left out.
    Input::touchPoints(nullptr);
    // By name, both with no argument and with a null Dynamic. Neither call may fail or visit
    // anything.
    rt::callStatic(Input::staticClass(), "touchPoints", {});
    rt::callStatic(Input::staticClass(), "touchPoints", {rt::Dynamic()});

    // A callback that ends touches as it goes still sees each remaining touch once.
    std::vector<int> seen;
    // Ends a touch at once through Input's handler, bypassing the platform queue.
    auto end = [](int id) {
        Input::onTouchEnd(rt::make<nme::events::TouchEvent>(nme::events::TouchEvent::TOUCH_END, true, false, id));
    };
    Input::touchPoints(rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
        int id = a[0].as<Touch>()->id;
        seen.push_back(id);
        end(id);
        // Ending 5 while visiting 2 removes it before its turn, so the walk goes on to 7 alone and
        // seen is {2, 7}.
        if (id == 2) end(5);
        return {};
    }));
    EXPECT_EQ(seen, (std::vector<int>{2, 7}));
    EXPECT_TRUE(touchIds().empty());
}

// Touch listeners exist only where the platform reports touch support; joystick listeners always.
TEST_F(TouchJoystickTest, EnableListensForTouchOnlyWhereSupported) {
    // Each setting gets a fresh platform built with that support flag.
    for (bool supported : {false, true}) {
        SCOPED_TRACE(supported ? "supported" : "not supported");
        start(supported);
        EXPECT_EQ(Input::multiTouchSupported, supported);
        EXPECT_EQ(nme::ui::Multitouch::get_inputMode(),
                  supported ? nme::ui::MultitouchInputMode::TOUCH_POINT : nme::ui::MultitouchInputMode::NONE);
        touch(Kind::TouchBegin, 1, 5, 5);
        button(0, 1, true);
        deliver();
        EXPECT_EQ(bool(touchOf(1)), supported);
        EXPECT_EQ(touchNum(), supported ? 1 : 0);
        // The joystick button is recorded whatever the touch support.
        EXPECT_TRUE(Input::joystick(0)->pressed(1));
    }
}

// Builds the platform as start does but leaves out Input::enable. The fresh stage then has no
// Input listeners, so the touch and the button are dropped.
TEST_F(TouchJoystickTest, NothingIsRecordedBeforeEnable) {
    enginetest::resetBrim();
    auto backend = std::make_unique<nme::backend::HeadlessBackend>();
    backend->setTouchSupported(true);
    Brim::stage = Platform::reset(std::move(backend)).stage();
    touch(Kind::TouchBegin, 1, 5, 5);
    button(0, 1, true);
    deliver();
    EXPECT_EQ(touchNum(), 0);
    EXPECT_EQ(Input::get_joysticks(), 0);
}

// --- joysticks ---

struct ButtonCase {
    const char* name;
    struct Step {
        std::vector<std::pair<int, bool>> events;  // button 3 of device 0: down (true) or up
        // check: the button is held in this step. pressed: it went down since the last update.
        bool check, pressed;
    };
    std::vector<Step> steps;
};

// Only the last event for button 3 before a step decides check. Down then up reads as off, while
// up then down reads as a fresh press, as does a second down while already held.
TEST_F(TouchJoystickTest, ButtonsStepByStep) {
    const ButtonCase cases[] = {
        {"held across steps",
         {{{{3, true}}, true, true}, {{}, true, false}, {{}, true, false}, {{{3, false}}, false, false}, {{}, false, false}}},
        {"down and up between two steps is not seen", {{{{3, true}, {3, false}}, false, false}}},
        {"up and down between two steps is a press", {{{{3, true}}, true, true}, {{{3, false}, {3, true}}, true, true}}},
        {"a second down while held presses again",
         {{{{3, true}}, true, true}, {{}, true, false}, {{{3, true}}, true, true}, {{}, true, false}}},
        {"an up without a down", {{{{3, false}}, false, false}}},
        {"another button leaves 3 alone", {{{{4, true}}, false, false}, {{{4, false}}, false, false}}},
    };
    for (const auto& c : cases) {
        // No touch support is needed for joysticks. elapsed stays kStep from start.
        start(false);
        int n = 0;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(++n));
            for (const auto& [id, down] : step.events) button(0, id, down);
            deliver();
            auto j = Input::joystick(0);
            EXPECT_EQ(j->check(3), step.check);
            EXPECT_EQ(j->pressed(3), step.pressed);
            Input::update();
        }
    }
}

// Button 0 goes down. Button 1 goes down and up before the step, so it ends the step off.
TEST_F(TouchJoystickTest, ButtonStatesAndUnknownButtons) {
    button(2, 0, true);
    button(2, 1, true);
    button(2, 1, false);
    deliver();
    auto j = Input::joystick(2);
    EXPECT_EQ(j->buttons.at(0), JoyButtonState::BUTTON_PRESSED());
    EXPECT_EQ(j->buttons.at(1), JoyButtonState::BUTTON_OFF());
    // Asking about an unknown button answers false and adds no entry, which the size of 2 below
    // confirms.
    EXPECT_EQ(j->buttons.count(9), 0u);
    EXPECT_FALSE(j->check(9));
    EXPECT_FALSE(j->pressed(9));
    // The update turns a fresh press into held and leaves off as off.
    Input::update();
    EXPECT_EQ(j->buttons.at(0), JoyButtonState::BUTTON_ON());
    EXPECT_EQ(j->buttons.at(1), JoyButtonState::BUTTON_OFF());
    EXPECT_EQ(j->buttons.size(), 2u);  // entries stay

    // The enum's order is ON, OFF, PRESSED.
    EXPECT_EQ(JoyButtonState::BUTTON_ON()->index(), 0);
    EXPECT_EQ(JoyButtonState::BUTTON_OFF()->index(), 1);
    EXPECT_EQ(JoyButtonState::BUTTON_PRESSED()->index(), 2);
    EXPECT_EQ(JoyButtonState::BUTTON_PRESSED()->toString(), "JoyButtonState.BUTTON_PRESSED");
    const auto& cls = *rt::findClass("com.brimlet.utils.JoyButtonState");
    // An enum made by name is the same value as the one from its accessor.
    EXPECT_EQ(rt::createEnum(cls, "BUTTON_OFF"), JoyButtonState::BUTTON_OFF());
}

// getAxis(n) reads the event's value n-1. Any value smaller than 0.15 in size reads 0, while
// exactly ±0.15 is kept. Axes out of range (0, -1, 8, 1000) read 0.
TEST_F(TouchJoystickTest, AxesAreNumberedFromOneWithADeadZone) {
    joy(Kind::JoyAxisMove, 0, 0, 0, 0, {0.5, 0.1, -0.149, 0.15, -1, -0.15, 0.1499999});
    deliver();
    auto j = Input::joystick(0);
    struct Case {
        int axis;
        double value;
    } cases[] = {{1, 0.5}, {2, 0}, {3, 0}, {4, 0.15}, {5, -1}, {6, -0.15}, {7, 0},
                 {0, 0},   {-1, 0}, {8, 0}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(j->getAxis(c.axis), c.value) << "axis " << c.axis;
    // By name, the result is a float 0, not an int.
    EXPECT_EQ(rt::callMethod(j, "getAxis", {7}), rt::Dynamic(0.0));

    // The next event replaces every value: axes it does not carry read 0.
    joy(Kind::JoyAxisMove, 0, 0, 0, 0, {-0.75});
    deliver();
    EXPECT_EQ(j->getAxis(1), -0.75);
    EXPECT_EQ(j->getAxis(2), 0);
    // The stored values are replaced by the new event's vector, not merged with the old one.
    EXPECT_EQ(j->axis, std::vector<double>{-0.75});
}

// Hat and ball apply the same dead zone to each component, and neither clamps: (3, -4) stays as it
// is. The ball gets the negated values, so a mix-up between the two would show.
TEST_F(TouchJoystickTest, HatAndBallWithTheDeadZone) {
    struct Case {
        double x, y, ex, ey;
    } cases[] = {{1, -1, 1, -1}, {0, 1, 0, 1}, {0.1, -0.2, 0, -0.2}, {0.149, 0.15, 0, 0.15}, {3, -4, 3, -4}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        joy(Kind::JoyHatMove, 1, 0, c.x, c.y);
        joy(Kind::JoyBallMove, 1, 0, -c.x, -c.y);
        deliver();
        auto j = Input::joystick(1);
        EXPECT_EQ(j->hat->x, c.ex);
        EXPECT_EQ(j->hat->y, c.ey);
        EXPECT_EQ(j->ball->x, -c.ex);
        EXPECT_EQ(j->ball->y, -c.ey);
    }
    // A hat or ball event leaves the other and the buttons and axes alone.
    auto fresh = Input::joystick(5);
    joy(Kind::JoyHatMove, 5, 0, 1, 0);
    deliver();
    EXPECT_EQ(fresh->ball->x, 0);
    EXPECT_TRUE(fresh->axis.empty());
    EXPECT_TRUE(fresh->buttons.empty());
}

// Each update takes Brim::elapsed from a three-second timeout. After 11 quarter seconds (2.75 s)
// the joystick is still connected; after 12 it is not. With elapsed 0 the timeout never runs out.
TEST_F(TouchJoystickTest, ConnectionLastsThreeSecondsOfElapsedTime) {
    struct Case {
        const char* name;
        double elapsed;
        int steps;
        bool connected;
    } cases[] = {
        {"2.75 s in quarter seconds", 0.25, 11, true}, {"3 s in quarter seconds", 0.25, 12, false},
        {"2.9 s in tenths", 0.1, 29, true},            {"3 s in tenths", 0.1, 30, false},
        {"no time at all", 0, 1000, true},             {"one long step", 5, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        button(0, 1, true);
        deliver();
        Brim::elapsed = c.elapsed;
        for (int i = 0; i < c.steps; ++i) Input::update();
        EXPECT_EQ(Input::joystick(0)->get_connected(), c.connected);
        // get_joysticks counts only connected joysticks.
        EXPECT_EQ(Input::get_joysticks(), c.connected ? 1 : 0);
        // Any event connects it again for three seconds.
        joy(Kind::JoyAxisMove, 0, 0, 0, 0, {0});
        deliver();
        EXPECT_TRUE(Input::joystick(0)->get_connected());
        // The event sets the timeout back to exactly 3 seconds, however far it had run.
        EXPECT_EQ(rt::getField(Input::joystick(0), "_timeout"), rt::Dynamic(3.0));
    }
}

// joystick(n) makes a joystick on first request and returns that same object afterwards, but
// asking alone neither connects it nor counts it.
TEST_F(TouchJoystickTest, JoysticksAreMadeOnFirstUseAndCountedWhileConnected) {
    EXPECT_EQ(Input::get_joysticks(), 0);
    auto asked = Input::joystick(4);
    EXPECT_FALSE(asked->get_connected());  // asking does not connect
    EXPECT_EQ(Input::joystick(4), asked);
    EXPECT_EQ(Input::get_joysticks(), 0);

    // Each kind of event makes and connects its device's joystick.
    joy(Kind::JoyAxisMove, 0, 0, 0, 0, {0.5});
    joy(Kind::JoyBallMove, 1, 0, 1, 1);
    joy(Kind::JoyHatMove, 2, 0, 1, 0);
    button(3, 0, true);
    // Even a button-up with no down before it connects its device.
    button(4, 0, false);
    deliver();
    EXPECT_EQ(Input::joystick(4), asked);
    for (int d = 0; d < 5; ++d) EXPECT_TRUE(Input::joystick(d)->get_connected()) << "device " << d;
    EXPECT_EQ(Input::get_joysticks(), 5);
    EXPECT_EQ(rt::getStatic(Input::staticClass(), "joysticks"), rt::Dynamic(5));

    // Disconnecting by hand takes one out of the count.
    rt::setProperty(Input::joystick(2), "connected", false);
    EXPECT_EQ(Input::get_joysticks(), 4);
    Input::joystick(2)->set_connected(true);
    EXPECT_EQ(Input::get_joysticks(), 5);
}

// Reflection reaches the classes, their statics and Input's handlers and private tables by the
// names these strings give.
TEST_F(TouchJoystickTest, ReachableByName) {
    const auto& joystickClass = *rt::findClass("com.brimlet.utils.Joystick");
    auto j = rt::createInstance(joystickClass, {});
    ASSERT_TRUE(j);
    EXPECT_EQ(rt::getProperty(j, "connected"), rt::Dynamic(false));
    EXPECT_EQ(rt::getStatic(joystickClass, "deadZone"), rt::Dynamic(0.15));
    EXPECT_EQ(rt::callMethod(j, "check", {1}), rt::Dynamic(false));
    EXPECT_EQ(rt::getProperty(rt::getProperty(j, "hat"), "x"), rt::Dynamic(0.0));

    const auto& touchClass = *rt::findClass("com.brimlet.utils.Touch");
    // The arguments (3.5, 4.5, 9) give x 3.5 and id 9, as the reads below show.
    auto t = rt::createInstance(touchClass, {3.5, 4.5, 9});
    ASSERT_TRUE(t);
    EXPECT_EQ(rt::getProperty(t, "id"), rt::Dynamic(9));
    EXPECT_EQ(rt::getProperty(t, "x"), rt::Dynamic(3.5));
    EXPECT_EQ(rt::getProperty(t, "pressed"), rt::Dynamic(true));
    // Ages the touch by Brim::elapsed, which SetUp set to kStep, so time reads kStep and the touch
    // is no longer pressed.
    rt::callMethod(t, "update");
    EXPECT_EQ(rt::getProperty(t, "time"), rt::Dynamic(kStep));
    EXPECT_EQ(rt::callMethod(t, "get_pressed"), rt::Dynamic(false));

    // The handlers and tables by name.
    const auto& input = Input::staticClass();
    // Passed straight to onTouchBegin without the queue. The touch's x comes from stageX.
    auto begin = rt::make<nme::events::TouchEvent>(nme::events::TouchEvent::TOUCH_BEGIN, true, false, 6);
    begin->stageX = 12;
    rt::callStatic(input, "onTouchBegin", {begin});
    EXPECT_EQ(touchNum(), 1);
    // _touches is keyed by the id's text, "6".
    EXPECT_EQ(rt::getProperty(rt::getProperty(rt::getStatic(input, "_touches"), "6"), "x"), rt::Dynamic(12.0));
    // Device 1, button 2, as the joystick(1)/pressed(2) reads below confirm.
    auto down = rt::make<nme::events::JoystickEvent>(nme::events::JoystickEvent::BUTTON_DOWN, false, false, 1, 2);
    rt::callStatic(input, "onJoyButtonDown", {down});
    auto joystick = rt::callStatic(input, "joystick", {1});
    EXPECT_EQ(rt::callMethod(joystick, "pressed", {2}), rt::Dynamic(true));
    EXPECT_TRUE(rt::getProperty(rt::getStatic(input, "_joysticks"), "1").is<Joystick>());
}

}  // namespace

// --- through the engine ---

namespace touchjoysticktest {

// Records, in every step, what touch 0 and joystick 0 read.
struct StepRecord {
    // touchTime is -1 in a step with no touch 0.
    bool touched, touchPressed;
    double touchTime;
    bool buttonCheck, buttonPressed;
};
// Global, because the engine constructs the scene and the test reads the records afterwards.
std::vector<StepRecord> g_steps;

class RecordingScene : public com::brimlet::Scene {
    BRIM_CLASS(RecordingScene, com::brimlet::Scene)
public:
    // Records what Input shows before the scene's own update runs, once per engine step.
    void update() override {
        rt::Ref<Touch> t;
        Input::touchPoints(rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
            if (auto x = a[0].as<Touch>(); x->id == 0) t = x;
            return {};
        }));
        auto j = Input::joystick(0);
        g_steps.push_back({bool(t), t && t->get_pressed(), t ? t->time : -1, j->check(1), j->pressed(1)});
        Scene::update();
    }
};

BRIM_REFLECT(RecordingScene, "touchjoysticktest.RecordingScene") {}

}  // namespace touchjoysticktest

namespace {

using touchjoysticktest::g_steps;
using touchjoysticktest::RecordingScene;
using touchjoysticktest::StepRecord;

// The engine's own steps at 60 per second on the manual clock: each fact shows in the first step
// after its event, and a touch ages by the engine's step length.
TEST(TouchJoystickEngine, FactsShowInTheFirstStepAfterTheirEvent) {
    // The records are global, so anything left from an earlier run is cleared.
    g_steps.clear();
    nme::backend::HeadlessApp app(640, 480);
    app.backend().setTouchSupported(true);
    rt::Ref<com::brimlet::Engine> engine;
    enginetest::createWindow(640, 480, [&] {
        engine = rt::make<com::brimlet::Engine>(640, 480, 60.0, true);
        Brim::set_scene(rt::make<RecordingScene>());
    });
    ASSERT_TRUE(Input::multiTouchSupported);
    // Runs the clock until the engine has taken one more step.
    auto step = [&] {
        const auto before = g_steps.size();
        for (int ms = 0; ms < 100 && g_steps.size() == before; ++ms) app.advance(1);
        ASSERT_EQ(g_steps.size(), before + 1);
    };
    // The first step comes before any event, so it records no touch and no button.
    step();
    app.touchBegin(0, 30, 40);
    app.joyButton(0, 1, true);
    step();
    step();
    step();
    app.joyButton(0, 1, false);
    // Button released and touch moved before the fifth step: the button reads off, but the touch
    // keeps its age, 3 steps.
    app.touchMove(0, 35, 45);
    step();
    app.touchEnd(0, 35, 45);
    step();

    // The engine's own step length, which the expected ages are multiples of.
    const double s = Brim::elapsed;
    EXPECT_DOUBLE_EQ(s, 1.0 / 60);
    ASSERT_EQ(g_steps.size(), 6u);
    const StepRecord expected[] = {
        {false, false, -1, false, false}, {true, true, 0, true, true},       {true, false, s, true, false},
        {true, false, 2 * s, true, false}, {true, false, 3 * s, false, false}, {false, false, -1, false, false},
    };
    for (std::size_t i = 0; i < g_steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(g_steps[i].touched, expected[i].touched);
        EXPECT_EQ(g_steps[i].touchPressed, expected[i].touchPressed);
        EXPECT_NEAR(g_steps[i].touchTime, expected[i].touchTime, 1e-12);
        EXPECT_EQ(g_steps[i].buttonCheck, expected[i].buttonCheck);
        EXPECT_EQ(g_steps[i].buttonPressed, expected[i].buttonPressed);
    }

    // A late timer runs several steps at once: only the first of them sees the new press and touch,
    // and the touch ages in each.
    g_steps.clear();
    app.touchBegin(0, 30, 40);
    app.joyButton(0, 1, true);
    const double late = app.now() + 60;
    app.backend().setNow(late);
    app.platform().runDue(late);
    ASSERT_GE(g_steps.size(), 3u);
    for (std::size_t i = 0; i < g_steps.size(); ++i) {
        SCOPED_TRACE("late step " + std::to_string(i));
        EXPECT_TRUE(g_steps[i].touched);
        // The press shows only in the first of the caught-up steps, while the touch ages by s in
        // each: 0, s, 2s, and so on.
        EXPECT_EQ(g_steps[i].touchPressed, i == 0);
        EXPECT_NEAR(g_steps[i].touchTime, double(i) * s, 1e-12);
        EXPECT_TRUE(g_steps[i].buttonCheck);
        EXPECT_EQ(g_steps[i].buttonPressed, i == 0);
    }
    // The engine is dropped before the shared state is reset.
    engine = nullptr;
    enginetest::resetBrim();
}

}  // namespace
