/*
 * Tests Input by driving it the way a running program does: each test posts InputEvents to the
 * headless platform's queue, delivers them with runDue, reads the per-step facts, then calls
 * Input::update as the end of a step. Reading check/pressed/released only makes sense in that
 * order of post, deliver, read and endStep. Every test starts from cleared statics, a fresh
 * platform and Input enabled on its stage. Internal counters and arrays such as _keyNum and _press
 * are read by name through reflection, so renaming those statics breaks these tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/Key.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/core/InputEvent.h"
#include "nme/core/Platform.h"
#include "nme/display/Stage.h"
#include "nme/events/KeyboardEvent.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"

using com::brimlet::Brim;
using com::brimlet::utils::Input;
using com::brimlet::utils::Key;
using nme::core::InputEvent;
using nme::core::Platform;
using Kind = InputEvent::Kind;

namespace {

// Events reach Input the way the backends deliver them: posted to the platform's queue and
// dispatched on the stage between two steps.
class InputTest : public testing::Test {
protected:
    // SetUp runs once per TEST_F, so the table-driven tests below call resetInput themselves
    // before each case.
    void SetUp() override { resetInput(); }

    // The process's start-up state on a fresh platform, and Input listening to its stage.
    static void resetInput() {
        // Cleared first so that _enabled and the key tables start empty before enable runs again.
        rt::resetStatics();
        // The stage must be in place before enable, because enable with a null stage leaves Input
        // unregistered.
        Brim::stage = Platform::reset(std::make_unique<nme::backend::HeadlessBackend>()).stage();
        Input::enable();
    }

    // Input's internal statics, by name.
    static rt::Dynamic internal(const std::string& name) { return rt::getStatic(Input::staticClass(), name); }
    // Reads an internal Array static such as _press as ints; slots not used in the current step
    // read -1.
    static std::vector<int> recorded(const std::string& name) {
        std::vector<int> out;
        for (const rt::Dynamic& v : internal(name).as<rt::Array>()->values()) out.push_back(v.asInt());
        return out;
    }

    // Only queues the event; Input sees nothing until deliver runs, so several posts before one
    // deliver land in the same step.
    static void post(Kind kind, int code = 0, double x = 0, double y = 0, int delta = 0) {
        InputEvent e;
        e.kind = kind;
        e.code = code;
        e.x = x;
        e.y = y;
        e.delta = delta;
        Platform::get().post(e);
    }
    static void down(int code) { post(Kind::KeyDown, code); }
    static void up(int code) { post(Kind::KeyUp, code); }
    // Each character is used directly as a key code, so 'A' is 65, the value of Key::A.
    static void type(const std::string& keys) {
        for (char c : keys) down(c), up(c);
    }
    // Delivers what was posted since the last step, as the platform does before a step.
    static void deliver() {
        Platform& p = Platform::get();
        // Runs every queued item due at the current time, which dispatches the posted events on
        // the stage in the order they were posted.
        p.runDue(p.nowMs());
    }
    // The engine's end of step.
    static void endStep() { Input::update(); }

    // Returns the Ref so a test can keep the array and mutate it after passing it to define.
    static rt::Ref<rt::Array> codes(std::vector<int> v) {
        auto a = rt::make<rt::Array>();
        for (int c : v) a->push(c);
        return a;
    }
};

// One scenario for key A: a list of steps, each with the events that arrive before it and the
// three readings expected in it.
struct StepCase {
    const char* name;
    // Events before each step, and what key A reads in that step.
    struct Step {
        std::vector<std::pair<Kind, int>> events;
        // check is whether A is held now; pressed and released are whether it went down or up
        // since the last endStep.
        bool check, pressed, released;
    };
    std::vector<Step> steps;
};

TEST_F(InputTest, PerStepFactsOfOneKey) {
    const int A = Key::A;
    const StepCase cases[] = {
        {"held across steps",
         {{{{Kind::KeyDown, A}}, true, true, false},
          {{}, true, false, false},
          {{}, true, false, false},
          {{{Kind::KeyUp, A}}, false, false, true},
          {{}, false, false, false}}},
        {"down and up between two steps",
         {{{{Kind::KeyDown, A}, {Kind::KeyUp, A}}, false, true, true}, {{}, false, false, false}}},
        {"auto-repeat is one press",
         {{{{Kind::KeyDown, A}, {Kind::KeyDown, A}}, true, true, false},
          {{{Kind::KeyDown, A}, {Kind::KeyDown, A}}, true, false, false}}},
        {"release of a key that is not held",
         {{{{Kind::KeyUp, A}}, false, false, false}}},
        {"another key leaves A alone",
         {{{{Kind::KeyDown, Key::B}}, false, false, false}, {{{Kind::KeyUp, Key::B}}, false, false, false}}},
    };
    // Each case starts from a fresh platform, because a held key would otherwise carry into the
    // next case.
    for (const auto& c : cases) {
        resetInput();
        int n = 0;
        for (const auto& step : c.steps) {
            // Events are posted in table order, so a down then an up before one step reads pressed
            // and released but not held.
            for (const auto& [kind, code] : step.events) post(kind, code);
            deliver();
            // Placed after deliver, so a failure names the case and the 1-based step number.
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(++n));
            EXPECT_EQ(Input::check(A), step.check);
            EXPECT_EQ(Input::pressed(A), step.pressed);
            EXPECT_EQ(Input::released(A), step.released);
            // The end of step clears pressed and released; without it, step 2 of "held across
            // steps" would still read pressed.
            endStep();
        }
    }
}

// Three downs with no up: the held count and press count stay at 1, but each down still types, so
// keyString becomes "AAA".
TEST_F(InputTest, AutoRepeatCountsOnceButTypesEachTime) {
    down(Key::A);
    down(Key::A);
    down(Key::A);
    deliver();
    EXPECT_EQ(internal("_keyNum"), rt::Dynamic(1));
    EXPECT_EQ(internal("_pressNum"), rt::Dynamic(1));
    EXPECT_EQ(internal("_key").as<rt::Array>()->get(Key::A), rt::Dynamic(true));
    EXPECT_EQ(Input::lastKey, Key::A);
    EXPECT_EQ(Input::keyString, "AAA");
}

// Key::ANY is -1; a negative code asks about any key at all.
TEST_F(InputTest, AnyKey) {
    EXPECT_FALSE(Input::check(Key::ANY));
    EXPECT_FALSE(Input::pressed(Key::ANY));
    down(Key::SHIFT);
    deliver();
    EXPECT_TRUE(Input::check(Key::ANY));
    EXPECT_TRUE(Input::pressed(-5));  // every negative code means any key
    EXPECT_FALSE(Input::released(Key::ANY));
    endStep();
    // After the end of step, SHIFT is still held, so any negative code still reads true for check
    // but no longer for pressed.
    EXPECT_TRUE(Input::check(-2));
    EXPECT_FALSE(Input::pressed(Key::ANY));
    up(Key::SHIFT);
    deliver();
    EXPECT_FALSE(Input::check(Key::ANY));
    EXPECT_TRUE(Input::released(Key::ANY));
}

// A control is a name bound to an array of key codes; it reads true when any of its codes would.
TEST_F(InputTest, NamedControls) {
    auto arrows = codes({Key::LEFT, Key::RIGHT});
    Input::define("move", arrows);
    down(Key::RIGHT);
    deliver();
    EXPECT_TRUE(Input::check("move"));
    EXPECT_TRUE(Input::pressed("move"));
    EXPECT_FALSE(Input::released("move"));
    endStep();

    // The control keeps the caller's array: changing it changes the control.
    arrows->set(1, Key::UP);
    // The array is now [LEFT, UP]; RIGHT is still held but no longer in the control.
    EXPECT_FALSE(Input::check("move"));
    arrows->push(Key::RIGHT);
    EXPECT_TRUE(Input::check("move"));

    // A second define replaces the first.
    Input::define("move", codes({Key::A}));
    EXPECT_FALSE(Input::check("move"));
    up(Key::RIGHT);
    deliver();
    // The control is now [A], so RIGHT's release does not count for it.
    EXPECT_FALSE(Input::released("move"));

    // -1 in a control stands for any key.
    Input::define("anything", codes({Key::Z, Key::ANY}));
    // True at once because RIGHT's release in this step has not been cleared by an end of step,
    // and -1 matches any key.
    EXPECT_TRUE(Input::released("anything"));
    down(Key::Q);
    deliver();
    EXPECT_TRUE(Input::check("anything"));
    EXPECT_TRUE(Input::pressed("anything"));
}

// An unknown name and a control defined with a null array both read false rather than raising.
TEST_F(InputTest, UndefinedControlIsFalse) {
    down(Key::A);
    deliver();
    EXPECT_FALSE(Input::check("nothing"));
    EXPECT_FALSE(Input::pressed("nothing"));
    EXPECT_FALSE(Input::released("nothing"));
    Input::define("none", nullptr);
    EXPECT_FALSE(Input::check("none"));
}

TEST_F(InputTest, KeyString) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string expected;
    };
    std::vector<int> many;
    std::string last101;
    // 120 letters cycling A to Z; last101 starts at index 19, giving the final 101 of them (120 -
    // 19).
    for (int i = 0; i < 120; ++i) many.push_back('A' + i % 26);
    for (int i = 19; i < 120; ++i) last101 += char('A' + i % 26);
    const Case cases[] = {
        {"letters, digits and space", {'H', 'I', ' ', '4', '2'}, "HI 42"},
        {"backspace drops the last", {'A', 'B', Key::BACKSPACE}, "A"},
        {"backspace on empty", {Key::BACKSPACE, Key::BACKSPACE, 'X'}, "X"},
        {"punctuation and keypad add nothing", {186, 188, 190, Key::NUMPAD_1, Key::SHIFT, Key::F1}, ""},
        {"keeps the last 101", many, last101},
    };
    for (const auto& c : cases) {
        resetInput();
        // All downs and ups of a case are posted first and delivered together in one step.
        for (int k : c.keys) down(k), up(k);
        deliver();
        EXPECT_EQ(Input::keyString, c.expected) << c.name;
        // lastKey is the last code pressed even when it typed nothing, e.g. F1 in the punctuation
        // case.
        EXPECT_EQ(Input::lastKey, c.keys.back()) << c.name;
    }
}

// Only key-down events type; an up of BACKSPACE neither deletes K nor changes lastKey.
TEST_F(InputTest, KeyUpLeavesTypingAlone) {
    down(Key::K);
    deliver();
    up(Key::K);
    post(Kind::KeyUp, Key::BACKSPACE);
    deliver();
    EXPECT_EQ(Input::keyString, "K");
    EXPECT_EQ(Input::lastKey, Key::K);
}

// Codes from the platform outside the key table are never held and never index it.
TEST_F(InputTest, CodesOutsideTheTable) {
    // 300 and 100000 lie beyond the table and -7 is below it; none may be stored as held.
    for (int code : {300, 100000, -7}) {
        resetInput();
        down(code);
        deliver();
        EXPECT_EQ(Input::lastKey, code);
        EXPECT_FALSE(Input::check(code));
        EXPECT_EQ(internal("_keyNum"), rt::Dynamic(0));
        // The per-step press and release lists still record such codes, so pressed and released
        // report them.
        EXPECT_TRUE(Input::pressed(code));
        endStep();
        up(code);
        deliver();
        EXPECT_TRUE(Input::released(code));
        EXPECT_EQ(internal("_keyNum"), rt::Dynamic(0));
    }
}

// The press and release lists are arrays reused across steps, each with a count of the slots
// filled in the current step.
TEST_F(InputTest, PressListIsReusedAndCleared) {
    type("ABCDE");
    deliver();
    EXPECT_EQ(internal("_pressNum"), rt::Dynamic(5));
    EXPECT_EQ(internal("_releaseNum"), rt::Dynamic(5));
    // The length after five presses; the end of step must keep it and only reset the entries.
    const auto size = recorded("_press").size();
    endStep();
    EXPECT_EQ(internal("_pressNum"), rt::Dynamic(0));
    EXPECT_EQ(internal("_releaseNum"), rt::Dynamic(0));
    EXPECT_EQ(recorded("_press").size(), size);  // kept for the next step
    for (int v : recorded("_press")) EXPECT_EQ(v, -1);
    for (int v : recorded("_release")) EXPECT_EQ(v, -1);
    type("Q");
    deliver();
    const std::vector<int> press = recorded("_press");
    // Q takes slot 0 again; slot 1, which held B, is back to -1, so pressed(A) is false though A
    // was once stored.
    EXPECT_EQ(press[0], 'Q');
    EXPECT_EQ(press[1], -1);
    EXPECT_FALSE(Input::pressed(Key::A));
    // indexOf gives the first position of the value, or -1 when it is absent.
    EXPECT_EQ(Input::indexOf(press, 'Q'), 0);
    EXPECT_EQ(Input::indexOf(press, -1), 1);
    EXPECT_EQ(Input::indexOf(press, 7), -1);
}

// mouseDown and mouseUp are levels; mousePressed and mouseReleased hold only until the end of
// step.
TEST_F(InputTest, MouseButton) {
    EXPECT_FALSE(Input::mouseUp);  // false until the first release
    post(Kind::MouseDown, 0, 5, 5);
    deliver();
    EXPECT_TRUE(Input::mouseDown);
    EXPECT_TRUE(Input::mousePressed);
    EXPECT_FALSE(Input::mouseUp);
    endStep();
    EXPECT_TRUE(Input::mouseDown);
    EXPECT_FALSE(Input::mousePressed);

    // A second down without a release changes nothing.
    post(Kind::MouseDown, 0, 5, 5);
    deliver();
    EXPECT_FALSE(Input::mousePressed);
    endStep();

    post(Kind::MouseUp, 0, 5, 5);
    deliver();
    EXPECT_FALSE(Input::mouseDown);
    EXPECT_TRUE(Input::mouseUp);
    EXPECT_TRUE(Input::mouseReleased);
    endStep();
    EXPECT_FALSE(Input::mouseReleased);
    EXPECT_TRUE(Input::mouseUp);

    // Down and up between two steps: both facts in the next step.
    post(Kind::MouseDown, 0, 5, 5);
    post(Kind::MouseUp, 0, 5, 5);
    deliver();
    EXPECT_TRUE(Input::mousePressed);
    EXPECT_TRUE(Input::mouseReleased);
    EXPECT_FALSE(Input::mouseDown);
}

// Reading the delta through its getter also clears it, so a second read gives 0.
TEST_F(InputTest, WheelDeltaIsReadOnce) {
    EXPECT_EQ(Input::get_mouseWheelDelta(), 0);
    post(Kind::MouseWheel, 0, 1, 1, 3);
    deliver();
    endStep();  // the end of step does not clear the wheel
    EXPECT_EQ(Input::get_mouseWheelDelta(), 3);
    EXPECT_EQ(Input::get_mouseWheelDelta(), 0);
    post(Kind::MouseWheel, 0, 1, 1, 3);
    // With 3 then -5 delivered in one step, the read is -5: the last wheel event replaces the
    // value rather than adding to it.
    post(Kind::MouseWheel, 0, 1, 1, -5);
    deliver();
    // Reading through reflection goes through the same getter, so it clears the value too.
    EXPECT_EQ(rt::getStatic(Input::staticClass(), "mouseWheelDelta"), rt::Dynamic(-5));
    EXPECT_EQ(rt::getStatic(Input::staticClass(), "mouseWheelDelta"), rt::Dynamic(0));
}

TEST_F(InputTest, MouseFlashPositionIsStagePixelsTruncated) {
    post(Kind::MouseMove, 0, 10.75, 20.25);
    deliver();
    EXPECT_EQ(Input::get_mouseFlashX(), 10);
    EXPECT_EQ(Input::get_mouseFlashY(), 20);
}

// The screen's own pixels: the stage position through the screen's scale.
TEST_F(InputTest, MousePositionInScreenPixels) {
    // The screen is swapped for one with scale 2 and restored at the end, since Brim::screen is
    // shared state.
    auto previous = Brim::screen;
    Brim::screen = rt::make<com::brimlet::Screen>();
    Brim::screen->set_scale(2);
    post(Kind::MouseMove, 0, 41.5, 61.9);
    deliver();
    // 41.5 / 2 = 20.75 and 61.9 / 2 = 30.95, truncated to 20 and 30; the flash values stay in
    // stage pixels.
    EXPECT_EQ(Input::get_mouseX(), 20);
    EXPECT_EQ(Input::get_mouseY(), 30);
    EXPECT_EQ(Input::get_mouseFlashX(), 41);
    EXPECT_EQ(Input::get_mouseFlashY(), 61);
    EXPECT_EQ(rt::getStatic(Input::staticClass(), "mouseX"), rt::Dynamic(20));
    Brim::screen = nullptr;
    // With no screen the screen-pixel position reads 0 instead of dividing by a scale.
    EXPECT_EQ(Input::get_mouseX(), 0);
    Brim::screen = previous;
}

// One A typed gives "A", not "AA" or more, so repeated enable calls add no second listener.
TEST_F(InputTest, EnableRegistersOnce) {
    Input::enable();
    Input::enable();
    down(Key::A);
    deliver();
    EXPECT_EQ(Input::keyString, "A");
}

// With no stage, enable leaves _enabled false, and a later enable once the stage is back registers
// normally.
TEST_F(InputTest, EnableWithoutStageDoesNothing) {
    auto stage = Brim::stage;
    Brim::stage = nullptr;
    rt::setStatic(Input::staticClass(), "_enabled", false);
    Input::enable();
    EXPECT_EQ(internal("_enabled"), rt::Dynamic(false));
    EXPECT_EQ(Input::get_mouseFlashX(), 0);
    Brim::stage = stage;
    Input::enable();
    EXPECT_EQ(internal("_enabled"), rt::Dynamic(true));
    down(Key::A);
    deliver();
    EXPECT_EQ(Input::keyString, "A");
}

// Input's listeners run before the stage's ordinary listeners, so those already see the key.
TEST_F(InputTest, ListensAheadOfDefaultPriority) {
    // The probe listens at default priority; it sees ENTER held only if Input's listener handled
    // the event first.
    bool sawHeld = false;
    auto probe = rt::Function::of([&](const rt::Args&) -> rt::Dynamic {
        sawHeld = Input::check(Key::ENTER);
        return {};
    });
    Brim::stage->addEventListener(nme::events::KeyboardEvent::KEY_DOWN, probe);
    down(Key::ENTER);
    deliver();
    Brim::stage->removeEventListener(nme::events::KeyboardEvent::KEY_DOWN, probe);
    EXPECT_TRUE(sawHeld);
}

// Input's methods and statics are reached by class name, as scripts or tools calling through rt
// would reach them.
TEST_F(InputTest, ReachableByName) {
    const auto& cls = *rt::findClass("com.brimlet.utils.Input");
    Input::define("fire", codes({Key::SPACE}));
    down(Key::SPACE);
    deliver();
    EXPECT_EQ(rt::callStatic(cls, "check", {"fire"}), rt::Dynamic(true));
    EXPECT_EQ(rt::callStatic(cls, "pressed", {Key::SPACE}), rt::Dynamic(true));
    EXPECT_EQ(rt::getStatic(cls, "kKeyStringMax"), rt::Dynamic(100));
    // Typing SPACE adds a space character to keyString.
    EXPECT_EQ(rt::getStatic(cls, "keyString"), rt::Dynamic(" "));
}

}  // namespace
