/*
 * Exercises the display list through Sprite: child order and reparenting, size derived from
 * content bounds under scale, rotation and masks, the transform matrix round trip, local mouse
 * coordinates, hit testing and the Lib entry points. Most tests build detached sprites. Those that
 * need a stage, a pointer position or hit testing first create a HeadlessApp, which owns the stage
 * that Lib::current is placed on. The box helper gives a sprite a filled rectangle so bounds and
 * hits have something to measure, and order snapshots a container's children so they can be
 * compared by pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/filters/BitmapFilter.h"
#include "nme/geom/Transform.h"

using namespace nme;
using display::Sprite;

namespace {
// Builds a sprite whose only content is a filled rectangle in its own coordinates; position and
// scale stay at their defaults, so callers move it with set_x and set_y.
rt::Ref<Sprite> box(double x, double y, double w, double h) {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(0);
    s->get_graphics()->drawRect(x, y, w, h);
    s->get_graphics()->endFill();
    return s;
}

std::vector<Sprite*> order(const display::DisplayObjectContainer& c) {
    std::vector<Sprite*> out;
    // The static_cast treats every child as a Sprite, which matches these tests because they only
    // add sprites to the containers passed here.
    for (int i = 0; i < c.get_numChildren(); ++i) out.push_back(static_cast<Sprite*>(c.getChildAt(i).get()));
    return out;
}
}  // namespace

TEST(DisplayList, AddChildAtOrderAndMoves) {
    auto root = rt::make<Sprite>();
    auto a = rt::make<Sprite>(), b = rt::make<Sprite>(), c = rt::make<Sprite>();
    root->addChild(a);
    // Index 0 inserts before a, giving b, a.
    root->addChildAt(b, 0);
    root->addChildAt(c, 99);  // clamped to the end
    EXPECT_EQ(order(*root), (std::vector<Sprite*>{b.get(), a.get(), c.get()}));
    // Re-adding an existing child at a new index moves it instead of duplicating it, so the count
    // stays at three.
    root->addChildAt(c, 0);  // already a child: moves
    EXPECT_EQ(order(*root), (std::vector<Sprite*>{c.get(), b.get(), a.get()}));
    auto other = rt::make<Sprite>();
    // Adding b to another container detaches it from root first, so a child has at most one
    // parent.
    other->addChild(b);  // taken from its old parent
    EXPECT_EQ(order(*root), (std::vector<Sprite*>{c.get(), a.get()}));
    EXPECT_EQ(b->get_parent(), other.get());
    // Out-of-range indexes on either side give null instead of throwing.
    EXPECT_EQ(root->getChildAt(5), nullptr);
    EXPECT_EQ(root->getChildAt(-1), nullptr);
}

TEST(DisplayList, RemovingANonChildDoesNothing) {
    auto root = rt::make<Sprite>();
    auto a = rt::make<Sprite>();
    root->addChild(a);
    EXPECT_EQ(root->removeChild(a), a);
    EXPECT_EQ(a->get_parent(), nullptr);
    EXPECT_EQ(root->removeChild(a), nullptr);  // a second time
    // A sprite that never was a child, and null, both give back null without throwing, unlike
    // addChild.
    EXPECT_EQ(root->removeChild(rt::make<Sprite>()), nullptr);
    EXPECT_EQ(root->removeChild(nullptr), nullptr);
    EXPECT_EQ(root->get_numChildren(), 0);
}

TEST(DisplayList, CannotAddToItselfOrADescendant) {
    auto a = rt::make<Sprite>(), b = rt::make<Sprite>();
    a->addChild(b);
    // Adding a beneath its own child b would form a cycle, so it throws; adding a to itself and
    // adding null throw the same error type.
    EXPECT_THROW(b->addChild(a), rt::Error);
    EXPECT_THROW(a->addChild(a), rt::Error);
    EXPECT_THROW(a->addChild(nullptr), rt::Error);
}

TEST(DisplayList, SizeFromContentBounds) {
    // Two 60-wide, 20-high fields side by side make a 120 × 20 sprite.
    auto panel = rt::make<Sprite>();
    auto left = box(0, 0, 60, 20), right = box(0, 0, 60, 20);
    right->set_x(60);
    panel->addChild(left);
    panel->addChild(right);
    EXPECT_DOUBLE_EQ(panel->get_width(), 120);
    EXPECT_DOUBLE_EQ(panel->get_height(), 20);
    // Width is the content width times scaleX: 120 × 0.5 = 60.
    panel->set_scaleX(0.5);
    EXPECT_DOUBLE_EQ(panel->get_width(), 60);
    // Setting the height solves for the scale: 40 / 20 of content = scaleY 2.
    panel->set_height(40);
    EXPECT_DOUBLE_EQ(panel->get_scaleY(), 2);
    // An empty sprite has no bounds and reports a size of zero.
    EXPECT_DOUBLE_EQ(rt::make<Sprite>()->get_width(), 0);
    // At 90 degrees the scaled 60 × 40 box lies on its side, so the axis-aligned width is the old
    // height 40 and the height is the old width 60.
    panel->set_rotation(90);
    EXPECT_NEAR(panel->get_width(), 40, 1e-9);
    EXPECT_NEAR(panel->get_height(), 60, 1e-9);
}

TEST(DisplayList, MaskCutsTheSize) {
    // A 250 × 400 list whose first child is its mask; labels reach past its right edge.
    auto list = rt::make<Sprite>();
    auto clip = box(0, 0, 250, 400);
    list->addChild(clip);
    // The mask is also a child; only its bounds count toward the size, not the labels reaching
    // further out.
    list->set_mask(clip);
    for (int i = 0; i < 30; ++i) {
        auto label = box(0, 0, 250, 16);
        label->set_x(6);
        label->set_y(i * 16);
        list->addChild(label);
    }
    // The labels reach x = 6 + 250 = 256 and y = 30 × 16 = 480, but the mask limits the size to
    // 250 × 400.
    EXPECT_DOUBLE_EQ(list->get_width(), 250);
    EXPECT_DOUBLE_EQ(list->get_height(), 400);
    // Position does not enter the size; only scale does: 250 × 2 = 500.
    list->set_x(100);
    list->set_scaleX(2);
    EXPECT_DOUBLE_EQ(list->get_width(), 500);
    // Without the mask the labels' right edge counts: 256 × 2 = 512.
    list->set_mask(nullptr);
    EXPECT_DOUBLE_EQ(list->get_width(), 512);
}

TEST(DisplayList, TransformMatrixIsCopiedBothWays) {
    auto s = rt::make<Sprite>();
    auto m = rt::make<geom::Matrix>();
    m->scale(2, 3);
    m->rotate(M_PI / 2);
    m->translate(5, 7);
    // The result is a = 0, b = 2, c = -3, d = 0: scale(2, 3) followed by a quarter turn, with the
    // translation applied last so it is not rotated.
    s->get_transform()->set_matrix(m);
    m->identity();  // the sprite kept a copy
    auto back = s->get_transform()->get_matrix();
    EXPECT_NEAR(back->a, 0, 1e-12);
    EXPECT_NEAR(back->b, 2, 1e-12);
    EXPECT_NEAR(back->c, -3, 1e-12);
    EXPECT_NEAR(back->d, 0, 1e-12);
    EXPECT_EQ(back->tx, 5);
    EXPECT_EQ(back->ty, 7);
    // The sprite's x, rotation and scale are derived from the matrix: x from tx, scaleX from the
    // length of (a, b) = 2, scaleY from the length of (c, d) = 3.
    EXPECT_DOUBLE_EQ(s->get_x(), 5);
    EXPECT_NEAR(s->get_rotation(), 90, 1e-9);
    EXPECT_NEAR(s->get_scaleX(), 2, 1e-12);
    EXPECT_NEAR(s->get_scaleY(), 3, 1e-12);
    // By name, as the callers' code writes it.
    auto m2 = rt::make<geom::Matrix>(1, 0, 0.5, 1, 0, 0);  // a skew survives unchanged
    // Uses the reflected property path, looking up transform by name and then setting its matrix
    // by name, as dynamic callers do.
    rt::setProperty(rt::getProperty(rt::Dynamic(s), "transform"), "matrix", rt::Dynamic(m2));
    EXPECT_DOUBLE_EQ(s->getMatrix()->c, 0.5);
}

TEST(DisplayList, LocalMouseOnAndOffTheList) {
    backend::HeadlessApp app(400, 300);
    app.mouseMove(110, 60);
    app.advance(0);
    EXPECT_EQ(app.stage().get_mouseX(), 110);
    EXPECT_EQ(app.stage().get_mouseY(), 60);

    auto off = rt::make<Sprite>();  // never added: its own transform alone
    off->set_x(10);
    off->set_y(20);
    off->set_scaleX(2);
    off->set_scaleY(2);
    // Local mouse is (stage mouse − position) / scale: (110 − 10) / 2 = 50 and (60 − 20) / 2 = 20.
    EXPECT_DOUBLE_EQ(off->get_mouseX(), 50);
    EXPECT_DOUBLE_EQ(off->get_mouseY(), 20);

    auto parent = rt::make<Sprite>();
    parent->set_x(100);
    app.stage().addChild(parent);
    auto child = rt::make<Sprite>();
    child->set_y(50);
    parent->addChild(child);
    // On the stage both the parent's x and the child's y apply: 110 − 100 = 10 and 60 − 50 = 10.
    EXPECT_DOUBLE_EQ(child->get_mouseX(), 10);
    EXPECT_DOUBLE_EQ(child->get_mouseY(), 10);
}

TEST(DisplayList, MaskLimitsHits) {
    backend::HeadlessApp app(200, 200);
    auto list = box(0, 0, 100, 100);
    auto clip = box(0, 0, 50, 50);
    list->addChild(clip);
    list->set_mask(clip);
    app.stage().addChild(list);
    // Inside the mask the hit goes to list itself, not to the clip child that serves as its mask.
    EXPECT_EQ(app.stage().hitTarget(25, 25), list.get());
    // Outside the 50 × 50 mask the list's 100 × 100 fill is not hit, so the stage becomes the
    // target.
    EXPECT_EQ(app.stage().hitTarget(75, 75), &app.stage());
}

TEST(DisplayList, InvisibleObjectsAreNotHit) {
    backend::HeadlessApp app(200, 200);
    auto a = box(0, 0, 100, 100);
    app.stage().addChild(a);
    EXPECT_EQ(app.stage().hitTarget(10, 10), a.get());
    a->set_visible(false);
    // Once the sprite is hidden, the same point falls through to the stage.
    EXPECT_EQ(app.stage().hitTarget(10, 10), &app.stage());
}

TEST(DisplayList, FiltersAreKeptAsGiven) {
    auto s = rt::make<Sprite>();
    auto list = rt::make<rt::Array>();
    list->push(rt::Dynamic(rt::make<filters::BitmapFilter>()));
    s->set_filters(list);
    list->push(rt::Dynamic(1));  // the sprite holds its own copy
    EXPECT_EQ(s->get_filters()->get_length(), 1);
}

TEST(DisplayList, CurrentIsOnTheStage) {
    backend::HeadlessApp app;
    // Constructing a HeadlessApp puts Lib::current on its stage, which is reachable through both
    // the typed getter and the reflected property name; its reflected class name is the dotted
    // form shown.
    EXPECT_EQ(Lib::current()->get_stage(), &app.stage());
    EXPECT_EQ(Lib::stage().get(), &app.stage());
    EXPECT_EQ(rt::Dynamic(Lib::current()).as<rt::Object>()->className(), "nme.display.Sprite");
    EXPECT_EQ(rt::getProperty(rt::Dynamic(Lib::current()), "stage").as<display::Stage>().get(), &app.stage());
}
