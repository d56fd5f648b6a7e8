/*
 * Checks an entity's collision queries and moves: box against box, points and rectangles, lookups
 * by type and by lists of types, masks asked after the box test at the trial position, and moveBy,
 * moveTowards, moveAtAngle and the clamps. The fixture's box puts an entity with a hitbox into the
 * fixture's scene and updates the scene's lists, so a query made right after finds it. Fixed
 * answers a set value against plain masks and records where both parents stood when asked, which
 * shows that an entity is moved to the trial position during a check and put back after. Ghost is
 * a mover that lets every block go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "rt/Array.h"

using com::brimlet::Brim;
using com::brimlet::Entity;
using com::brimlet::Mask;
using com::brimlet::Scene;

namespace collisiontest {

// A mask that answers a fixed value against plain masks and records where both parents stood.
class Fixed : public Mask {
    BRIM_CLASS(Fixed, Mask)
public:
    // Returned by collideMask; set to false to see an overlap of boxes turned down by the mask.
    bool answer = true;
    struct Seen {
        double selfX, selfY, otherX, otherY;
        int otherW, otherH;
    };
    std::vector<Seen> seen;
    void construct() {
        Mask::construct();
        // Registers collideMask for other masks of class com.brimlet.Mask, which is what an entity
        // with no mask of its own presents in the tests below.
        addCheck("com.brimlet.Mask", &Fixed::collideMask);
    }
    bool collideMask(const rt::Ref<Mask>& other) override {
        // Positions are read at the moment of the check, so during a query they show the trial
        // position, not where the entity rests.
        seen.push_back({parent->x, parent->y, other->parent->x, other->parent->y, other->parent->width,
                        other->parent->height});
        return answer;
    }
};
BRIM_REFLECT(Fixed, "collisiontest.Fixed") {}

// Lets the mover pass through whatever it meets.
class Ghost : public Entity {
    BRIM_CLASS(Ghost, Entity)
public:
    int met = 0;
    // Returning false lets the move go on through; met counts how often the mover was asked.
    bool moveCollideX(const rt::Ref<Entity>&) override {
        ++met;
        return false;
    }
};
BRIM_REFLECT(Ghost, "collisiontest.Ghost") {}

}  // namespace collisiontest

namespace {

using collisiontest::Fixed;

class CollisionTest : public testing::Test {
protected:
    void SetUp() override { enginetest::resetBrim(); }
    // A fresh scene for each test, as the fixture is made anew per test.
    rt::Ref<Scene> scene = rt::make<Scene>();

    template <class E = Entity>
    rt::Ref<E> box(double x, double y, int w, int h, const std::string& type = "") {
        auto e = rt::make<E>();
        e->x = x;
        e->y = y;
        e->setHitbox(w, h);
        if (!type.empty()) e->set_type(type);
        scene->add(e);
        scene->updateLists();
        return e;
    }
};

TEST_F(CollisionTest, BoxesCollideStrictlyButRectanglesCountTouchingEdges) {
    struct Case {
        double x, y;  // the other 10 × 10 box; this one is 10 × 10 at (0, 0)
        bool collide, rect;
    } cases[] = {
        {5, 5, true, true},     {10, 0, false, true},   {0, 10, false, true}, {-10, 0, false, true},
        {0, -10, false, true},  {10, 10, false, true},  {11, 0, false, false}, {9.5, 9.5, true, true},
        {-10.5, 0, false, false},
    };
    // E.g. the other at (10, 0): this box's right edge meets its left edge at x = 10, which the
    // box tests reject but collideRect accepts; at (11, 0) both reject, and at (9.5, 9.5) both
    // accept a half-pixel overlap.
    auto self = box(0, 0, 10, 10);
    for (const Case& c : cases) {
        auto other = box(c.x, c.y, 10, 10, "t");
        EXPECT_EQ(self->collide("t", 0, 0) == other, c.collide) << c.x << "," << c.y;
        EXPECT_EQ(self->collideWith(other, 0, 0) == other, c.collide) << c.x << "," << c.y;
        EXPECT_EQ(self->collideRect(0, 0, c.x, c.y, 10, 10), c.rect) << c.x << "," << c.y;
        // Untyped, the box stays in the scene but no longer answers to t, so each case sees only
        // its own box.
        other->set_type("");
    }
}

TEST_F(CollisionTest, CollideFindsTheNewestOfTheTypeAndNeverItself) {
    auto self = box(0, 0, 10, 10, "t");
    auto older = box(2, 2, 10, 10, "t");
    auto newer = box(3, 3, 10, 10, "t");
    // Of the boxes of type t that overlap, the one added last is found first.
    EXPECT_EQ(self->collide("t", 0, 0), newer);
    newer->collidable = false;
    EXPECT_EQ(self->collide("t", 0, 0), older);
    older->set_type("u");
    older->set_type("t");  // retyped: now first of the list
    newer->collidable = true;
    EXPECT_EQ(self->collide("t", 0, 0), older);
    EXPECT_EQ(self->collide("t", 100, 100), nullptr);  // the trial position counts, not the real one
    EXPECT_EQ(self->collide("none", 0, 0), nullptr);
    // collideWith with itself returns itself: the never-itself rule holds for lookups by type.
    EXPECT_EQ(self->collideWith(self, 0, 0), self);
    EXPECT_EQ(self->x, 0);

    // collideInto gathers every hit in list order, the retyped older box first.
    auto into = rt::make<rt::Array>();
    self->collideInto("t", 0, 0, into);
    ASSERT_EQ(into->size(), 2u);
    EXPECT_EQ(into->get(0).as<Entity>(), older);
    EXPECT_EQ(into->get(1).as<Entity>(), newer);
}

TEST_F(CollisionTest, NothingCollidesOutOfASceneWhenNotCollidableOrWithoutArea) {
    auto other = box(0, 0, 10, 10, "t");
    auto loose = rt::make<Entity>();
    loose->setHitbox(10, 10);
    // Outside a scene, lookups by type find nothing, while collideWith still compares the two
    // boxes.
    EXPECT_EQ(loose->collide("t", 0, 0), nullptr);
    EXPECT_EQ(loose->collideTypes("t", 0, 0), nullptr);
    EXPECT_EQ(loose->collideWith(other, 0, 0), other);  // needs no scene

    auto self = box(0, 0, 10, 10);
    self->collidable = false;
    EXPECT_EQ(self->collide("t", 0, 0), nullptr);
    self->collidable = true;
    // Zero width: no area, so it collides with nothing, not even itself.
    auto flat = box(0, 0, 0, 10, "flat");
    EXPECT_EQ(self->collide("flat", 0, 0), nullptr);
    EXPECT_EQ(flat->collideWith(flat, 0, 0), nullptr);
}

TEST_F(CollisionTest, CollideTypesTriesTypesInOrder) {
    auto self = box(0, 0, 10, 10);
    auto a = box(0, 0, 10, 10, "a");
    auto b = box(0, 0, 10, 10, "b");
    EXPECT_EQ(self->collideTypes("b", 0, 0), b);
    // Types are tried in list order and the first that hits wins: x misses, and b hits before a is
    // tried.
    EXPECT_EQ(self->collideTypes(rt::make<rt::Array>(std::vector<rt::Dynamic>{"x", "b", "a"}), 0, 0), b);
    EXPECT_EQ(self->collideTypes(rt::make<rt::Array>(std::vector<rt::Dynamic>{"a", "b"}), 0, 0), a);
    // Anything but a name or an array of names finds nothing.
    EXPECT_EQ(self->collideTypes(5, 0, 0), nullptr);
    EXPECT_EQ(self->collideTypes(rt::Dynamic(), 0, 0), nullptr);

    auto into = rt::make<rt::Array>();
    self->collideTypesInto(rt::make<rt::Array>(std::vector<rt::Dynamic>{"b", "a"}), 0, 0, into);
    ASSERT_EQ(into->size(), 2u);
    EXPECT_EQ(into->get(0).as<Entity>(), b);
    // collide is reachable by name with the same result.
    EXPECT_EQ(rt::callMethod(self, "collide", {"a", 0, 0}).as<Entity>(), a);
}

// Long lists of types, and lists with entries that are no names, are walked in order too.
TEST_F(CollisionTest, CollideTypesOverLongAndMixedLists) {
    auto self = box(0, 0, 10, 10);
    auto a = box(0, 0, 10, 10, "a");
    auto b = box(0, 0, 10, 10, "b");
    std::vector<rt::Dynamic> misses;
    // Misses alternate between integers (i = 0, 3, 6, 9) and names that no entity has.
    for (int i = 0; i < 11; ++i) misses.push_back(i % 3 ? rt::Dynamic("none" + std::to_string(i)) : rt::Dynamic(i));
    // Prefixes of 0, 3, 7 and all 11 misses, each followed by b and a: the result must not depend
    // on how long the list is or what it mixes.
    for (std::size_t leading : {std::size_t(0), std::size_t(3), std::size_t(7), misses.size()}) {
        SCOPED_TRACE(leading);
        std::vector<rt::Dynamic> names(misses.begin(), misses.begin() + std::ptrdiff_t(leading));
        names.push_back("b");
        names.push_back("a");
        EXPECT_EQ(self->collideTypes(rt::make<rt::Array>(names), 0, 0), b);
        auto into = rt::make<rt::Array>();
        self->collideTypesInto(rt::make<rt::Array>(names), 0, 0, into);
        ASSERT_EQ(into->size(), 2u);
        EXPECT_EQ(into->get(0).as<Entity>(), b);
        EXPECT_EQ(into->get(1).as<Entity>(), a);
    }
}

TEST_F(CollisionTest, MasksAreAskedAfterTheBoxTestAtTheTrialPosition) {
    auto self = box(0, 0, 10, 10);
    // The boxes overlap only at a trial x of 45 (45–55 against 50–60), so the mask is asked there
    // and not at 0.
    auto other = box(50, 0, 10, 10, "t");
    auto m = rt::make<Fixed>();
    other->set_mask(m);

    // Own box against the other's mask: the other's mask gets this entity's HITBOX.
    EXPECT_EQ(self->collide("t", 45, 0), other);
    ASSERT_EQ(m->seen.size(), 1u);
    EXPECT_EQ(m->seen[0].otherX, 45);  // this entity stood at the trial position
    EXPECT_EQ(self->x, 0);
    m->answer = false;
    EXPECT_EQ(self->collide("t", 45, 0), nullptr);
    EXPECT_EQ(self->collide("t", 0, 0), nullptr);  // boxes apart: the mask is not asked
    // Still two: the third query, at 0, never reached the mask.
    EXPECT_EQ(m->seen.size(), 2u);

    // Own mask against the other's HITBOX.
    auto own = rt::make<Fixed>();
    self->set_mask(own);
    other->set_mask(nullptr);
    // Now the entity's own mask decides, and it sees its parent at the trial x of 45.
    EXPECT_EQ(self->collide("t", 45, 0), other);
    ASSERT_EQ(own->seen.size(), 1u);
    EXPECT_EQ(own->seen[0].selfX, 45);
    own->answer = false;
    // collideWith asks the same mask and gets the same refusal.
    EXPECT_EQ(self->collideWith(other, 45, 0), nullptr);
}

TEST_F(CollisionTest, ADetachedMaskRaisesAndThePositionIsRestored) {
    auto self = box(3, 4, 10, 10);
    auto other = box(0, 0, 10, 10, "t");
    auto m = rt::make<Fixed>();
    self->set_mask(m);
    m->parent = nullptr;  // as after another entity took the mask
    try {
        self->collide("t", 1, 1);
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_STREQ(e.what(), "Mask must be attached to a parent Entity");
    }
    // The trial position of (1, 1) is undone even though the check threw.
    EXPECT_EQ(self->x, 3);
    EXPECT_EQ(self->y, 4);
    // collidePoint throws the same way and also leaves x at 3.
    EXPECT_THROW(self->collidePoint(3, 4, 5, 5), rt::Error);
    EXPECT_EQ(self->x, 3);
}

TEST_F(CollisionTest, PointsCountTheLeftAndTopEdgesOnly) {
    struct Case {
        double px, py;
        bool inside;
    } cases[] = {{10, 20, true}, {19.99, 29.99, true}, {20, 25, false}, {15, 30, false}, {9.99, 25, false},
                 {15, 19.99, false}};
    auto e = rt::make<Entity>(15.0, 25.0);
    e->setHitbox(10, 10, 5, 5);  // box from (10, 20) to (20, 30)
    // Left and top edges are inside, right and bottom ones are not: (10, 20) is in, (20, 25) and
    // (15, 30) are out.
    for (const Case& c : cases) EXPECT_EQ(e->collidePoint(e->x, e->y, c.px, c.py), c.inside) << c.px << "," << c.py;

    // With a mask the probe entity stands at the point, 1 × 1.
    auto m = rt::make<Fixed>();
    e->set_mask(m);
    // The point (12, 22) lies in the box, so the mask is asked with a probe at the point, 1 × 1.
    EXPECT_TRUE(e->collidePoint(15, 25, 12, 22));
    ASSERT_EQ(m->seen.size(), 1u);
    EXPECT_EQ(m->seen[0].otherX, 12);
    EXPECT_EQ(m->seen[0].otherW, 1);
    // A 3.9 × 2.5 rectangle reaches the mask as a 3 × 2 probe.
    EXPECT_TRUE(e->collideRect(15, 25, 12, 22, 3.9, 2.5));
    EXPECT_EQ(m->seen[1].otherW, 3);  // the rectangle's size truncated
    EXPECT_EQ(m->seen[1].otherH, 2);
    m->answer = false;
    EXPECT_FALSE(e->collidePoint(15, 25, 12, 22));
    EXPECT_EQ(e->x, 15);
}

TEST_F(CollisionTest, MoveByKeepsFractionsInTheRemainders) {
    // Fractions build up in _moveX and only whole pixels move x, halves rounding up: 0.4 then 0.4
    // makes 0.8, so x goes 0 then 1 with −0.2 left; −0.5 rounds to 0 and −0.5 more gives −1 with
    // nothing left; 2.6 moves 3 leaving −0.4, and −2.6 then makes −3.0, back to 0.
    struct Case {
        double first, second;
        double afterFirst, afterSecond, remainder;
    } cases[] = {{0.4, 0.4, 0, 1, -0.2}, {-0.5, -0.5, 0, -1, 0}, {0.5, 0, 1, 1, -0.5}, {2.6, -2.6, 3, 0, 0}};
    for (const Case& c : cases) {
        auto e = rt::make<Entity>();
        e->moveBy(c.first, 0);
        EXPECT_EQ(e->x, c.afterFirst) << c.first;
        e->moveBy(c.second, 0);
        EXPECT_EQ(e->x, c.afterSecond) << c.first;
        EXPECT_NEAR(rt::getField(e, "_moveX").asFloat(), c.remainder, 1e-12) << c.first;
    }
}

TEST_F(CollisionTest, MovesStopAgainstSolidTypes) {
    auto wall = box(13, -50, 5, 100, "wall");  // begins 3 px beyond the mover's right edge
    struct Case {
        bool stepwise;
        double dx, endX;
    } cases[] = {
        {false, 10, 3},  // destination blocked: steps up to the wall, the rest is dropped
        {true, 10, 3},
        {false, 30, 30},  // destination free: one jump over the wall
        {true, 30, 3},
    };
    for (const Case& c : cases) {
        auto mover = box(0, 0, 10, 10);
        // The mover spans 0–10 and the wall starts at 13, so both blocked moves stop at 3,
        // touching it; the remainder is cleared either way.
        mover->moveBy(c.dx, 0, "wall", c.stepwise);
        EXPECT_EQ(mover->x, c.endX) << c.dx << " stepwise " << c.stepwise;
        EXPECT_EQ(rt::getField(mover, "_moveX").asFloat(), 0);
        // Removed so the next case's mover starts alone.
        scene->remove(mover);
        scene->updateLists();
    }
    auto ghost = box<collisiontest::Ghost>(0, 0, 10, 10);
    // Ghost declines every block, so it passes the wall and reaches 10; met shows it was asked.
    ghost->moveBy(10, 0, rt::make<rt::Array>(std::vector<rt::Dynamic>{"wall"}));
    EXPECT_EQ(ghost->x, 10);
    EXPECT_GT(ghost->met, 0);

    auto floor = box(-50, 14, 200, 100, "floor");
    auto faller = box(0, 0, 10, 10);
    faller->moveBy(0, 20, "floor");
    // The floor's top is at 14, so the 10-tall faller stops at y = 4 with its bottom on it.
    EXPECT_EQ(faller->y, 4);
    auto loose = rt::make<Entity>();
    loose->setHitbox(10, 10);
    loose->moveBy(10, 0, "wall");  // in no scene: nothing blocks
    EXPECT_EQ(loose->x, 10);
}

TEST_F(CollisionTest, MoveTowardsAtAngleAndClamp) {
    auto e = rt::make<Entity>();
    // Speed 10 is more than the 3.2 to go, so it reaches the target: 3 is moved and 0.2 is kept in
    // _moveX.
    e->moveTowards(3.2, 0, 10);
    EXPECT_EQ(e->x, 3);
    EXPECT_NEAR(rt::getField(e, "_moveX").asFloat(), 0.2, 1e-12);
    e->moveTowards(3, 100, 10);  // ten pixels along the offset, not more
    EXPECT_EQ(e->y, 10);

    auto a = rt::make<Entity>();
    // An angle of 90 moves along positive y, 0 along positive x.
    a->moveAtAngle(90, 10);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(a->y, 10);
    a->moveAtAngle(0, 10);
    EXPECT_EQ(a->x, 10);

    struct Case {
        double x, clamped;
    } cases[] = {{-5, 0}, {50, 50}, {85, 80}};
    auto c = rt::make<Entity>();
    c->setHitbox(20, 20);
    // With a width of 20 between 0 and 100: −5 is pulled to 0, 50 stays, and 85 goes to 80 so the
    // right edge sits on 100.
    for (const Case& k : cases) {
        c->x = k.x;
        c->clampHorizontal(0, 100);
        EXPECT_EQ(c->x, k.clamped);
    }
    c->setHitbox(200, 20, 10, 0);
    c->x = 0;
    // Width 200 with the box starting 10 left of x, and the third argument of 5 pulling the right
    // line in to 95: the box cannot fit, so x − 10 + 200 = 95 gives x = −95.
    c->clampHorizontal(0, 100, 5);
    EXPECT_EQ(c->x, -95);  // too wide: flush with the right line
    c->y = -3;
    c->clampVertical(0, 100);
    // The top at −3 is moved down to 0.
    EXPECT_EQ(c->y, 0);
}

TEST_F(CollisionTest, Distances) {
    auto a = rt::make<Entity>(0.0, 0.0), b = rt::make<Entity>(30.0, 40.0);
    a->setHitbox(10, 10);
    b->setHitbox(10, 10);
    // a at (0, 0) and b at (30, 40) are 30 and 40 apart, so 50.
    EXPECT_DOUBLE_EQ(a->distanceFrom(b), 50);
    EXPECT_DOUBLE_EQ(a->distanceFrom(b, true), Brim::distanceRects(0, 0, 10, 10, 30, 40, 10, 10));
    EXPECT_DOUBLE_EQ(a->distanceToPoint(3, 4), 5);
    // The point (13, 4) is 3 past the box's right edge at 10.
    EXPECT_DOUBLE_EQ(a->distanceToPoint(13, 4, true), 3);
    // The rectangle starts at 20, 10 past the box's right edge.
    EXPECT_DOUBLE_EQ(a->distanceToRect(20, 0, 5, 5), 10);
}

}  // namespace
