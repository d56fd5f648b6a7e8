/*
 * Checks how EventDispatcher and the display list deliver events: listener order by priority and
 * registration, duplicate and self-removing listeners, changes to the listener list during a
 * dispatch, the target field, ADDED_TO_STAGE timing, capture, target and bubble phases for mouse
 * input, stopPropagation, reuse of pointer move events, deep trees and nested dispatches. The
 * recorder helper turns a tag into a listener that appends that tag to a shared log, so each test
 * checks its expected order by comparing the log. Pointer tests queue input on a HeadlessApp and
 * call advance(0) before reading the results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nme/backend/HeadlessApp.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/MouseEvent.h"
#include "rt/Reflect.h"

using namespace nme;
using events::Event;

namespace {

// The log is captured by reference, so it must outlive every dispatch the returned function can
// receive; the tag is copied into the closure.
rt::Function recorder(std::vector<std::string>& log, std::string tag) {
    return rt::Function::of([&log, tag](const rt::Args&) {
        log.push_back(tag);
        return rt::Dynamic();
    });
}

// A listener object whose bound method can be removed with a fresh binding.
class Listener : public rt::Object {
    BRIM_CLASS(Listener, rt::Object)
public:
    // The dispatcher this listener removes itself from; the test sets it before the first dispatch
    // and clears it at the end.
    rt::Ref<events::EventDispatcher> source;
    int calls = 0;
    void onEvent(const rt::Ref<Event>&) {
        ++calls;
        // Removes a fresh binding of the same object and method; the test's expectation of one
        // call means two bindings of this pair count as the same listener.
        source->removeEventListener("ping", rt::Function::bind(this, &Listener::onEvent));
    }
};
BRIM_REFLECT(Listener, "test.Listener") {}

}  // namespace

TEST(Events, PriorityFirstThenRegistrationOrder) {
    auto d = rt::make<events::EventDispatcher>();
    std::vector<std::string> log;
    d->addEventListener("ping", recorder(log, "a0"));
    d->addEventListener("ping", recorder(log, "b2"), false, 2);
    d->addEventListener("ping", recorder(log, "c0"));
    d->addEventListener("ping", recorder(log, "d2"), false, 2);
    d->addEventListener("ping", recorder(log, "e-1"), false, -1);
    d->dispatchEvent(rt::make<Event>("ping"));
    // Higher priority runs first (2, then 0, then -1); equal priorities keep the order they were
    // added in, so b2 precedes d2 and a0 precedes c0.
    EXPECT_EQ(log, (std::vector<std::string>{"b2", "d2", "a0", "c0", "e-1"}));
}

TEST(Events, SameListenerTwiceIsOneListener) {
    auto d = rt::make<events::EventDispatcher>();
    std::vector<std::string> log;
    auto f = recorder(log, "x");
    d->addEventListener("ping", f);
    // Adding the same function object again for the same type and phase is ignored, so one
    // dispatch logs once and one removal empties the list.
    d->addEventListener("ping", f);
    d->dispatchEvent(rt::make<Event>("ping"));
    EXPECT_EQ(log.size(), 1u);
    d->removeEventListener("ping", f);
    EXPECT_FALSE(d->hasEventListener("ping"));
}

TEST(Events, ListenerRemovesItselfDuringDispatch) {
    auto d = rt::make<events::EventDispatcher>();
    auto l = rt::make<Listener>();
    l->source = d;
    std::vector<std::string> log;
    d->addEventListener("ping", rt::Function::bind(l.get(), &Listener::onEvent));
    d->addEventListener("ping", recorder(log, "after"));
    // The first dispatch runs the listener, which removes itself, and still runs the recorder
    // added after it; the second dispatch finds only that recorder.
    d->dispatchEvent(rt::make<Event>("ping"));
    d->dispatchEvent(rt::make<Event>("ping"));
    EXPECT_EQ(l->calls, 1);
    EXPECT_EQ(log.size(), 2u);  // the other listener still runs both times
    // A listener added afterwards (which may take the removed one's place) is the only new one.
    d->addEventListener("ping", recorder(log, "late"));
    d->dispatchEvent(rt::make<Event>("ping"));
    EXPECT_EQ(l->calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"after", "after", "after", "late"}));
    l->source = nullptr;
}

TEST(Events, ListenerRemovedByAnEarlierOneDoesNotRunAndAddedOneWaits) {
    auto d = rt::make<events::EventDispatcher>();
    std::vector<std::string> log;
    auto second = recorder(log, "second");
    auto late = recorder(log, "late");
    d->addEventListener("ping", rt::Function::of([&](const rt::Args&) {
        log.push_back("first");
        // Removing second while first is running keeps it from running in this dispatch, and late,
        // added during the dispatch, waits for the next one, so the log holds only first.
        d->removeEventListener("ping", second);
        d->addEventListener("ping", late);
        return rt::Dynamic();
    }));
    d->addEventListener("ping", second);
    d->dispatchEvent(rt::make<Event>("ping"));
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(Events, TargetIsTheDispatcher) {
    auto d = rt::make<events::EventDispatcher>();
    rt::Ref<rt::Object> seen;
    d->addEventListener("ping", rt::Function::of([&](const rt::Args& a) {
        // The listener receives the event as its first argument, and its target is set to the
        // dispatcher that sent it.
        seen = a[0].as<Event>()->get_target();
        return rt::Dynamic();
    }));
    d->dispatchEvent(rt::make<Event>("ping"));
    EXPECT_EQ(seen.get(), d.get());
}

TEST(Events, AddedToStageRunsInsideAddChild) {
    backend::HeadlessApp app;
    auto parent = rt::make<display::Sprite>();
    auto child = rt::make<display::Sprite>();
    // child joins parent before parent is on the stage, so both receive the event only later, when
    // parent is added to the stage.
    parent->addChild(child);
    std::vector<std::string> log;
    child->addEventListener(Event::ADDED_TO_STAGE, recorder(log, "child"));
    parent->addEventListener(Event::ADDED_TO_STAGE, rt::Function::of([&](const rt::Args& a) {
        log.push_back("parent");
        EXPECT_NE(a[0].as<Event>()->get_target().get(), nullptr);
        // Inside the listener the parent's stage is already set.
        EXPECT_EQ(parent->get_stage(), &app.stage());
        return rt::Dynamic();
    }));
    app.stage().addChild(parent);
    // Before addChild returns, parents first.
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    // Moving it off the stage sends nothing; bringing it back sends it again.
    log.clear();
    auto off = rt::make<display::Sprite>();
    // Moving parent into a container that is off the stage takes it off the stage and clears its
    // stage, and no ADDED_TO_STAGE is sent.
    off->addChild(parent);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(parent->get_stage(), nullptr);
    // Adding off to the stage brings parent and child along, so each receives the event again,
    // parent first.
    app.stage().addChild(off);
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
}

TEST(Events, CaptureOnContainerSeesClickOnChildAsTarget) {
    backend::HeadlessApp app(200, 200);
    auto list = rt::make<display::Sprite>();
    auto label = rt::make<display::Sprite>();
    label->get_graphics()->beginFill(0xFF0000);
    label->get_graphics()->drawRect(0, 0, 50, 20);
    label->set_x(10);
    label->set_y(30);
    list->addChild(label);
    list->get_graphics()->beginFill(0x00FF00);
    list->get_graphics()->drawRect(0, 0, 150, 150);
    app.stage().addChild(list);

    std::vector<rt::Ref<rt::Object>> targets;
    std::vector<int> phases;
    list->addEventListener(events::MouseEvent::CLICK, rt::Function::of([&](const rt::Args& a) {
                               auto e = a[0].as<Event>();
                               targets.push_back(e->get_target());
                               phases.push_back(e->get_eventPhase());
                               return rt::Dynamic();
                           }),
                           true);
    // (20, 35) is (10, 5) inside the label, which sits at (10, 30) and is 50 × 20.
    app.click(20, 35);  // on the label
    // This click targets list itself, and a capture listener does not run for its own object's
    // target phase, so nothing is recorded.
    app.click(100, 100);  // on the list's own background
    app.advance(0);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].get(), label.get());
    EXPECT_EQ(phases[0], int(events::EventPhase::CAPTURING_PHASE));
}

TEST(Events, MouseEventsBubbleToTheStage) {
    backend::HeadlessApp app(100, 100);
    auto box = rt::make<display::Sprite>();
    box->get_graphics()->beginFill(0);
    box->get_graphics()->drawRect(0, 0, 10, 10);
    app.stage().addChild(box);
    std::vector<std::string> log;
    // Priority 2 orders listeners only on the stage; the box still runs first because bubbling
    // visits the target before its ancestors.
    app.stage().addEventListener(events::MouseEvent::MOUSE_DOWN, recorder(log, "stage"), false, 2);
    box->addEventListener(events::MouseEvent::MOUSE_DOWN, recorder(log, "box"));
    app.mouseDown(5, 5);
    // (50, 50) is outside the 10 × 10 box, so the stage is the target and only its listener runs.
    app.mouseDown(50, 50);
    app.advance(0);
    EXPECT_EQ(log, (std::vector<std::string>{"box", "stage", "stage"}));
}

TEST(Events, StopPropagationEndsAfterTheCurrentObject) {
    backend::HeadlessApp app;
    auto outer = rt::make<display::Sprite>();
    auto inner = rt::make<display::Sprite>();
    outer->addChild(inner);
    std::vector<std::string> log;
    outer->addEventListener("ping", rt::Function::of([&](const rt::Args& a) {
                                log.push_back("capture");
                                // Stopping here keeps the event from reaching inner, but the
                                // remaining listeners on outer for this phase still run.
                                a[0].as<Event>()->stopPropagation();
                                return rt::Dynamic();
                            }),
                            true);
    outer->addEventListener("ping", recorder(log, "capture2"), true);
    inner->addEventListener("ping", recorder(log, "target"));
    // The second argument makes the event bubble; outer is not on a stage, so the path is just
    // outer, then inner.
    inner->dispatchEvent(rt::make<Event>("ping", true));
    EXPECT_EQ(log, (std::vector<std::string>{"capture", "capture2"}));
}

// The platform sends the pointer's moves in one event object while no listener keeps it.
TEST(Events, AMouseEventKeptByAListenerIsNeverSentAgain) {
    backend::HeadlessApp app(100, 100);
    rt::Ref<events::MouseEvent> kept;
    std::vector<double> seen;
    app.stage().addEventListener(events::MouseEvent::MOUSE_MOVE, rt::Function::of([&](const rt::Args& a) {
        auto e = a[0].as<events::MouseEvent>();
        // stageX is copied during the call, so later changes to the event object cannot alter what
        // was logged.
        seen.push_back(e->stageX);
        EXPECT_EQ(e->get_target().get(), &app.stage());
        // Only the first event is kept; the checks after the loop expect it still to read stageX
        // 10, so later moves must not have been written into it.
        if (!kept) kept = e;
        return rt::Dynamic();
    }));
    for (int x : {10, 20, 30, 40}) {
        app.mouseMove(x, 5);
        app.advance(0);
    }
    EXPECT_EQ(seen, (std::vector<double>{10, 20, 30, 40}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->stageX, 10);
    EXPECT_EQ(kept->type, events::MouseEvent::MOUSE_MOVE);
}

// Deeper than the path a dispatch keeps on the stack.
TEST(Events, DispatchReachesEveryAncestorOfADeepTree) {
    // Builds a chain 40 deep, each sprite a child of the one before it.
    std::vector<rt::Ref<display::Sprite>> chain{rt::make<display::Sprite>()};
    for (int i = 1; i < 40; ++i) {
        chain.push_back(rt::make<display::Sprite>());
        chain[std::size_t(i - 1)]->addChild(chain.back());
    }
    std::vector<std::string> log;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Each sprite gets a capture listener tagged c and a non-capture listener tagged b.
        chain[i]->addEventListener("ping", recorder(log, "c" + std::to_string(i)), true);
        chain[i]->addEventListener("ping", recorder(log, "b" + std::to_string(i)));
    }
    chain.back()->dispatchEvent(rt::make<Event>("ping", true));
    std::vector<std::string> expected;
    // Capture runs root first over every ancestor, 0 to 38, and skips the target's own capture
    // listener.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) expected.push_back("c" + std::to_string(i));
    // Then the target and each ancestor run in turn, 39 down to 0.
    for (std::size_t i = chain.size(); i-- > 0;) expected.push_back("b" + std::to_string(i));
    EXPECT_EQ(log, expected);
}

// Listeners past the first few, and a dispatch from inside a listener, each see their own event
// and run in order, once each.
TEST(EventDispatcherListeners, ManyListenersAndNestedDispatches) {
    auto d = rt::make<nme::events::EventDispatcher>();
    std::vector<std::string> seen;
    for (int i = 0; i < 12; ++i)
        d->addEventListener("outer", rt::Function::of([&, i](const rt::Args& a) -> rt::Dynamic {
            seen.push_back("outer" + std::to_string(i) + ":" + a[0].as<nme::events::Event>()->type);
            // Listeners 3 and 10 dispatch inner on the same dispatcher; that dispatch completes
            // before the outer one moves on to listener 4 or 11.
            if (i == 3 || i == 10) d->dispatchEvent(rt::make<nme::events::Event>("inner"));
            return {};
        }));
    d->addEventListener("inner", rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
        seen.push_back("inner:" + a[0].as<nme::events::Event>()->type);
        return {};
    }));
    d->dispatchEvent(rt::make<nme::events::Event>("outer"));
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        expected.push_back("outer" + std::to_string(i) + ":outer");
        if (i == 3 || i == 10) expected.push_back("inner:inner");
    }
    // Each inner line follows the listener that sent it, and the outer event's type is still outer
    // in every later listener.
    EXPECT_EQ(seen, expected);
}
