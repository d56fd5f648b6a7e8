/*
 * Checks how the input calls of a `HeadlessApp` become events on its stage. Each test queues keys,
 * mouse, touch, joystick, focus or window changes, listens on `stage()`, then calls `advance`,
 * which is where queued events reach listeners; the assertions check counts, order, fields and
 * targets. Further tests cover the viewport mapping under SHOW_ALL, how the stage size follows the
 * window, the System, Mouse and Multitouch statics, and event objects that listeners keep past
 * later deliveries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/events/JoystickEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TouchEvent.h"
#include "nme/system/System.h"
#include "nme/ui/Mouse.h"
#include "nme/ui/Multitouch.h"

using namespace nme;
using events::Event;

namespace {
template <class E>
rt::Function collect(std::vector<rt::Ref<E>>& out) {
    // The listener captures `out` by reference, so the vector must outlive every dispatch; storing
    // the `Ref` is what keeps an event.
    return rt::Function::of([&out](const rt::Args& a) {
        out.push_back(a[0].as<E>());
        return rt::Dynamic();
    });
}
}  // namespace

TEST(Input, KeysReachTheStageWithRepeats) {
    backend::HeadlessApp app;
    std::vector<rt::Ref<events::KeyboardEvent>> downs, ups;
    app.stage().addEventListener(events::KeyboardEvent::KEY_DOWN, collect(downs), false, 2);
    app.stage().addEventListener(events::KeyboardEvent::KEY_UP, collect(ups), false, 2);
    // The `true` sets `shiftKey`, as checked below.
    app.keyDown(65, true);
    app.keyDown(65, true);  // auto-repeat while held
    app.keyDown(65, true);
    app.keyUp(65);
    EXPECT_TRUE(downs.empty());  // delivered between ticks, not at once
    app.advance(0);
    // Each repeat arrives as its own key-down event, and the single `keyUp` arrives as one key-up.
    ASSERT_EQ(downs.size(), 3u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0]->keyCode, 65);
    EXPECT_TRUE(downs[0]->shiftKey);
    EXPECT_EQ(downs[0]->get_target().get(), &app.stage());
}

TEST(Input, MouseButtonsWheelAndPosition) {
    backend::HeadlessApp app(320, 200);
    std::vector<rt::Ref<events::MouseEvent>> log;
    for (const auto* type : {&events::MouseEvent::MOUSE_DOWN, &events::MouseEvent::MOUSE_UP, &events::MouseEvent::MOUSE_WHEEL})
        app.stage().addEventListener(*type, collect(log), false, 2);
    app.mouseMove(30, 40);
    app.mouseDown(30, 40);
    app.mouseUp(31, 41);
    app.wheel(3);
    app.wheel(-5);
    app.advance(0);
    // No listener watches mouse moves, so only the down, the up and the two wheels are logged.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0]->type, events::MouseEvent::MOUSE_DOWN);
    EXPECT_EQ(log[1]->type, events::MouseEvent::MOUSE_UP);
    EXPECT_EQ(log[2]->delta, 3);
    EXPECT_EQ(log[3]->delta, -5);
    // The stage's mouse position is the last one given, from `mouseUp`.
    EXPECT_EQ(app.stage().get_mouseX(), 31);
    EXPECT_EQ(app.stage().get_mouseY(), 41);
}

TEST(Input, ShowAllLetterboxMapsTheMouseBackToStagePixels) {
    backend::HeadlessApp app;
    Lib::create([] {}, 400, 200, 60, 0, Lib::RESIZABLE);
    app.stage().set_scaleMode(display::StageScaleMode::SHOW_ALL);
    app.resizeWindow(800, 800);  // twice as large, bars above and below
    app.advance(0);
    EXPECT_EQ(app.stage().get_stageWidth(), 400);
    EXPECT_EQ(app.stage().get_stageHeight(), 200);
    double scale, ox, oy;
    // Worked case: the scale is min(800/400, 800/200) = 2; the 800 by 400 image leaves ox = 0 and
    // oy = (800 - 400) / 2 = 200.
    app.platform().viewport(scale, ox, oy);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 200);
    app.mouseMove(400, 300);  // window pixels
    app.advance(0);
    // Stage x is (400 - 0) / 2 = 200 and stage y is (300 - 200) / 2 = 50.
    EXPECT_EQ(app.stage().get_mouseX(), 200);
    EXPECT_EQ(app.stage().get_mouseY(), 50);
}

TEST(Input, StageSizeFollowsTheWindowUnderNoScale) {
    backend::HeadlessApp app;
    Lib::create([] {}, 400, 200);
    int resizes = 0;
    app.stage().addEventListener(Event::RESIZE, rt::Function::of([&](const rt::Args&) {
        ++resizes;
        return rt::Dynamic();
    }));
    app.resizeWindow(500, 300);
    app.advance(0);
    EXPECT_EQ(resizes, 1);
    // Without SHOW_ALL the stage takes the window's width.
    EXPECT_EQ(app.stage().get_stageWidth(), 500);
    // Full screen covers the desktop at once; listeners hear of it between ticks.
    app.backend().setDesktopSize(1600, 900);
    app.stage().set_displayState(display::StageDisplayState::FULL_SCREEN);
    // The width changes at once, but the resize count stays at 1 until `advance`.
    EXPECT_EQ(app.stage().get_stageWidth(), 1600);
    EXPECT_EQ(resizes, 1);
    app.advance(0);
    EXPECT_EQ(resizes, 2);
    // SHOW_ALL goes back to the size asked for.
    app.stage().set_scaleMode(display::StageScaleMode::SHOW_ALL);
    // Both sides return to the 400 by 200 given to `Lib::create`.
    EXPECT_EQ(app.stage().get_stageWidth(), 400);
    EXPECT_EQ(app.stage().get_stageHeight(), 200);
}

TEST(Input, TouchJoystickFocus) {
    backend::HeadlessApp app;
    std::vector<rt::Ref<events::TouchEvent>> touches;
    std::vector<rt::Ref<events::JoystickEvent>> joy;
    std::vector<rt::Ref<Event>> focus;
    for (const auto* t : {&events::TouchEvent::TOUCH_BEGIN, &events::TouchEvent::TOUCH_MOVE, &events::TouchEvent::TOUCH_END})
        app.stage().addEventListener(*t, collect(touches));
    for (const auto* t : {&events::JoystickEvent::AXIS_MOVE, &events::JoystickEvent::BALL_MOVE, &events::JoystickEvent::HAT_MOVE,
                          &events::JoystickEvent::BUTTON_DOWN, &events::JoystickEvent::BUTTON_UP})
        app.stage().addEventListener(*t, collect(joy));
    app.stage().addEventListener(Event::ACTIVATE, collect(focus));
    app.stage().addEventListener(Event::DEACTIVATE, collect(focus));
    // In these assertions the stage coordinates equal the ones passed here.
    app.touchBegin(7, 10, 20);
    app.touchMove(7, 11, 21);
    app.touchEnd(7, 12, 22);
    app.joyAxis(1, {0.5, -1});
    app.joyBall(1, 0, 3, -4);
    app.joyHat(1, 0, -1, 1);
    app.joyButton(1, 4, true);
    app.joyButton(1, 4, false);
    // Losing focus and then regaining it gives DEACTIVATE before ACTIVATE.
    app.focus(false);
    app.focus(true);
    app.advance(0);
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[2]->type, "touchEnd");
    EXPECT_EQ(touches[1]->touchPointID, 7);
    EXPECT_EQ(touches[1]->stageX, 11);
    EXPECT_EQ(touches[1]->stageY, 21);
    ASSERT_EQ(joy.size(), 5u);
    std::vector<std::string> types;
    for (const auto& j : joy) types.push_back(j->type);
    // Although listeners were added type by type, events arrive in the order they were queued.
    EXPECT_EQ(types, (std::vector<std::string>{"axisMove", "ballMove", "hatMove", "buttonDown", "buttonUp"}));
    EXPECT_EQ(joy[0]->axis, (std::vector<double>{0.5, -1}));
    EXPECT_EQ(joy[0]->device, 1);
    EXPECT_EQ(joy[1]->y, -4);
    EXPECT_EQ(joy[2]->x, -1);
    EXPECT_EQ(joy[3]->id, 4);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0]->type, Event::DEACTIVATE);
    EXPECT_EQ(focus[1]->type, Event::ACTIVATE);
}

TEST(Input, ErrorInAListenerLeavesThroughAdvance) {
    backend::HeadlessApp app;
    app.stage().addEventListener(events::KeyboardEvent::KEY_DOWN,
                                 rt::Function::of([](const rt::Args&) -> rt::Dynamic { throw rt::Error("from a key"); }));
    app.keyDown(27);
    // `keyDown` does not throw; the listener runs in `advance`, and its error leaves through it.
    EXPECT_THROW(app.advance(0), rt::Error);
}

TEST(System, ExitMouseTouchMemory) {
    backend::HeadlessApp app;
    EXPECT_FALSE(app.exitRequested());
    system::System::exit(0);
    // Under `HeadlessApp`, `exit` only sets the flag that `exitRequested` reads.
    EXPECT_TRUE(app.exitRequested());
    ui::Mouse::hide();
    // `Mouse::hide` reaches the headless backend's cursor state.
    EXPECT_FALSE(app.backend().cursorVisible());
    EXPECT_FALSE(ui::Multitouch::supportsTouchEvents());
    app.backend().setTouchSupported(true);
    EXPECT_TRUE(ui::Multitouch::supportsTouchEvents());
    ui::Multitouch::set_inputMode(ui::MultitouchInputMode::TOUCH_POINT);
    EXPECT_EQ(ui::Multitouch::get_inputMode(), ui::MultitouchInputMode::TOUCH_POINT);
    EXPECT_GT(system::System::totalMemory(), 1024.0 * 1024);
}

// Keys, touches and joystick events come in one object again and again while no listener keeps
// it; one a listener keeps stays as it was, with its target, and one nobody kept lets go of it.
TEST(Input, EventsKeptByAListenerKeepTheirValues) {
    backend::HeadlessApp app;
    std::vector<rt::Ref<events::KeyboardEvent>> keys;
    std::vector<rt::Ref<events::TouchEvent>> touches;
    std::vector<rt::Ref<events::JoystickEvent>> joys;
    app.stage().addEventListener(events::KeyboardEvent::KEY_DOWN, collect(keys), false, 2);
    app.stage().addEventListener(events::TouchEvent::TOUCH_BEGIN, collect(touches), false, 2);
    app.stage().addEventListener(events::JoystickEvent::BUTTON_DOWN, collect(joys), false, 2);
    for (int i = 0; i < 3; ++i) {
        // Key code 65 + i, shift only in round 1, and char code 97 + i, all checked below.
        app.keyDown(65 + i, i == 1, false, false, 97 + i);
        app.touchBegin(i, 10.0 * i, 20);
        app.joyButton(0, i, true);
        // Each round is delivered in its own tick, so events kept in earlier rounds must survive
        // later deliveries.
        app.advance(16);
    }
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(touches.size(), 3u);
    ASSERT_EQ(joys.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[std::size_t(i)]->keyCode, 65 + i);
        EXPECT_EQ(keys[std::size_t(i)]->charCode, 97 + i);
        EXPECT_EQ(keys[std::size_t(i)]->shiftKey, i == 1);
        EXPECT_EQ(keys[std::size_t(i)]->type, events::KeyboardEvent::KEY_DOWN);
        EXPECT_EQ(keys[std::size_t(i)]->get_target().get(), &app.stage());
        EXPECT_EQ(touches[std::size_t(i)]->touchPointID, i);
        EXPECT_EQ(touches[std::size_t(i)]->stageX, 10.0 * i);
        EXPECT_EQ(joys[std::size_t(i)]->id, i);
    }
    // The kept key events are distinct objects.
    EXPECT_NE(keys[0].get(), keys[1].get());

    // A listener that keeps nothing sees each key's own values.
    std::vector<int> codes;
    app.stage().addEventListener(events::KeyboardEvent::KEY_UP, rt::Function::of([&codes](const rt::Args& a) {
        codes.push_back(a[0].as<events::KeyboardEvent>()->keyCode);
        return rt::Dynamic();
    }));
    app.keyUp(70);
    app.keyUp(71);
    app.advance(16);
    EXPECT_EQ(codes, (std::vector<int>{70, 71}));
}

// The queue's slots and the stage's joystick event are used again; each event still carries its
// own list of axes, longer or shorter than the one before, and one kept keeps its list.
TEST(Input, EachJoystickAxisEventCarriesItsOwnAxes) {
    backend::HeadlessApp app;
    std::vector<std::vector<double>> seen;
    std::vector<rt::Ref<events::JoystickEvent>> kept;
    app.stage().addEventListener(events::JoystickEvent::AXIS_MOVE, rt::Function::of([&](const rt::Args& a) {
        auto e = a[0].as<events::JoystickEvent>();
        seen.push_back(e->axis);
        // Keeps the second event, from device 1 with the axes {1}.
        if (seen.size() == 2) kept.push_back(e);
        return rt::Dynamic();
    }));
    // The lengths run 3, 1, 0, 2, 4, so each list differs in size from the one before.
    const std::vector<std::vector<double>> sent = {{0.5, -1, 0.25}, {1}, {}, {-0.5, 0.75}, {0.125, 0, 0, 1}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The device alternates 0 and 1; events 0 and 1 go out in the first advance, 2 and 3 in
        // the second, and 4 in the final one.
        app.joyAxis(int(i % 2), sent[i]);
        if (i % 2 == 1) app.advance(16);  // two events in some rounds, one in others
    }
    app.advance(16);
    EXPECT_EQ(seen, sent);
    ASSERT_EQ(kept.size(), 1u);
    // After three later events the kept one still holds {1}.
    EXPECT_EQ(kept[0]->axis, sent[1]);
    EXPECT_EQ(kept[0]->device, 1);
}
