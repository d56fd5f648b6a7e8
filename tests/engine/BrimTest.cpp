/*
 * Tests Brim's static helpers: number and colour math, stepping through lists, the seeded random
 * generator, helpers that move any object with x and y, the deferred scene switch, volume and pan
 * limits, constants, the bitmap cache and the time mark. The fixture calls enginetest::resetBrim
 * before each test, so a seed, a pending scene or a console left in the statics by one test does
 * not reach the next. Many checks read private statics such as _seed or _goto through
 * enginetest::brimStatic, or set them by name, to see what a public call left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "EngineTestSupport.h"
#include "TestAssetTable.h"
#include "com/brimlet/Entity.h"
#include "nme/media/SoundTransform.h"
#include "rt/Array.h"
#include "rt/DynamicObject.h"

using com::brimlet::Brim;
using com::brimlet::Scene;

namespace {

class BrimTest : public testing::Test {
protected:
    void SetUp() override { enginetest::resetBrim(); }
};

rt::Ref<rt::Array> arr(std::vector<rt::Dynamic> items) { return rt::make<rt::Array>(std::move(items)); }

// `got` is a lambda, so each call runs inside the checking loop, where a mismatch is labelled with
// `what`.
struct NumberCase {
    const char* what;
    std::function<double()> got;
    double want;
};

TEST_F(BrimTest, HelpersGiveTheirEdgeValues) {
    const double third = 1.0 / 3;
    // clamp takes its bounds in either order (clamp(2, 3, 0) stays 2). round rounds halves up, so
    // -2.5 gives -2, and 1e12 is held at 2147483647. angle is in degrees with y growing downward:
    // (0, 10) from the origin is 90. angleDifference is the signed shortest turn, 350 to 10 being
    // +20. distanceRects with gaps of 3 in x and 4 in y gives 5. getColorHSV wraps hue 1 back to
    // red, and a negative hue gives 0. scaleClamp over the empty range 3 to 3 gives the target's
    // upper end, 10.
    NumberCase cases[] = {
        {"clamp above", [] { return Brim::clamp(5, 0, 3); }, 3},
        {"clamp below", [] { return Brim::clamp(-1, 0, 3); }, 0},
        {"clamp reversed above", [] { return Brim::clamp(5, 3, 0); }, 3},
        {"clamp reversed below", [] { return Brim::clamp(-1, 3, 0); }, 0},
        {"clamp reversed inside", [] { return Brim::clamp(2, 3, 0); }, 2},
        {"approach step", [] { return Brim::approach(0, 10, 3); }, 3},
        {"approach arrives", [] { return Brim::approach(9, 10, 3); }, 10},
        {"round to 2", [] { return Brim::round(1.2345, 2); }, 1.23},
        {"round half up", [] { return Brim::round(2.5); }, 3},
        {"round negative half", [] { return Brim::round(-2.5); }, -2},
        {"angle down", [] { return Brim::angle(0, 0, 0, 10); }, 90},
        {"angle up", [] { return Brim::angle(0, 0, 0, -10); }, 270},
        {"angle left", [] { return Brim::angle(0, 0, -10, 0); }, 180},
        {"angleDifference across 0", [] { return Brim::angleDifference(350, 10); }, 20},
        {"angleDifference back", [] { return Brim::angleDifference(10, 350); }, -20},
        {"angleDifference huge", [] { return Brim::angleDifference(0, 360.0 * 1e12 + 90); }, 90},
        {"distanceRects touching", [] { return Brim::distanceRects(0, 0, 10, 10, 10, 0, 10, 10); }, 0},
        {"distanceRects corner", [] { return Brim::distanceRects(0, 0, 10, 10, 13, 14, 5, 5); }, 5},
        {"distanceRectPoint edge", [] { return Brim::distanceRectPoint(10, 5, 0, 0, 10, 10); }, 0},
        {"distanceRectPoint corner", [] { return Brim::distanceRectPoint(13, 14, 0, 0, 10, 10); }, 5},
        {"getColorRGB", [] { return Brim::getColorRGB(255, 128, 0); }, 0xFF8000},
        {"getRed", [] { return Brim::getRed(0xFF8000); }, 255},
        {"getGreen", [] { return Brim::getGreen(0xFF8000); }, 128},
        {"getBlue", [] { return Brim::getBlue(0xFF8000); }, 0},
        {"getColorHSV red", [] { return Brim::getColorHSV(0, 1, 1); }, 0xFF0000},
        {"getColorHSV green", [third] { return Brim::getColorHSV(third, 1, 1); }, 0x00FF00},
        {"getColorHSV full circle", [] { return Brim::getColorHSV(1, 1, 1); }, 0xFF0000},
        {"getColorHSV negative", [] { return Brim::getColorHSV(-0.1, 1, 1); }, 0},
        {"colorLerp half", [] { return Brim::colorLerp(0x000000, 0xFF00FF, 0.5); }, 0x7F007F},
        {"colorLerp default t", [] { return rt::callStatic(Brim::staticClass(), "colorLerp", {0, 0xFF00FF}).asFloat(); }, 0xFF00FF},
        {"colorLerp alpha byte", [] { return double(uint32_t(Brim::colorLerp(int(0xFF000000), 0, 0.5))); }, double(0x80000000u)},
        {"round beyond Int", [] { return Brim::round(1e12); }, 2147483647},
        {"scaleClamp empty range", [] { return Brim::scaleClamp(5, 3, 3, 0, 10); }, 10},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so round(1.2345, 2) matches the
    // literal 1.23.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.got(), c.want) << c.what;
    // An infinite angle leaves no remainder, so the result is NaN, which equals nothing and has to
    // be tested on its own.
    EXPECT_TRUE(std::isnan(Brim::angleDifference(0, INFINITY)));
}

TEST_F(BrimTest, ListHelpersFollowTheirOptionsAndStayInRange) {
    auto abc = arr({"a", "b", "c"});
    // Every `got` is computed while the array is built, before any check runs. next and prev wrap
    // by default and stop at the ends when given false; a value not in the list leads to the first
    // item, and an empty list gives a null Dynamic. frames counts either way, skipping `skip`
    // values between steps, so 5 to 1 with skip 1 gives 5, 3, 1, and a negative skip counts as
    // none.
    struct Case {
        const char* what;
        rt::Dynamic got, want;
    } cases[] = {
        {"next loops", Brim::next("c", abc), "a"},
        {"next sticks", Brim::next("c", abc, false), "c"},
        {"next steps", Brim::next("a", abc, false), "b"},
        {"prev loops", Brim::prev("a", abc), "c"},
        {"prev sticks", Brim::prev("a", abc, false), "a"},
        {"next of absent", Brim::next("x", arr({"a", "b"})), "a"},
        {"next of empty", Brim::next("x", arr({})), rt::Dynamic()},
        {"prev of empty", Brim::prev("x", arr({}), true), rt::Dynamic()},
        {"swap a", Brim::swap(1, 1, 2), 2},
        {"swap b", Brim::swap(2, 1, 2), 1},
        {"indexOf", Brim::indexOf(abc, "b"), 1},
        {"frames up", Brim::frames(1, 5)->toString(), "[1,2,3,4,5]"},
        {"frames down skipping", Brim::frames(5, 1, 1)->toString(), "[5,3,1]"},
        {"frames one", Brim::frames(3, 3)->toString(), "[3]"},
        {"frames negative skip", Brim::frames(1, 3, -1)->toString(), "[1,2,3]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    auto list = arr({1, 2, 3});
    // clear empties the array in place: the same Ref then reads size 0.
    Brim::clear(list);
    EXPECT_EQ(list->size(), 0u);
}

TEST_F(BrimTest, GeneratorIsTheMultiplicativeCongruentialOne) {
    // From seed 1 the step is 1 × 16807, stored as the new seed, and the value returned is that
    // seed over 2147483646; the next step, made by reading "random" by name, gives 16807 × 16807 =
    // 282475249.
    enginetest::setBrimStatic("_seed", 1);
    EXPECT_DOUBLE_EQ(Brim::get_random(), 16807.0 / 2147483646.0);
    EXPECT_EQ(enginetest::brimStatic("_seed").asInt(), 16807);
    // Also by name, through the getter.
    EXPECT_DOUBLE_EQ(rt::getStatic(Brim::staticClass(), "random").asFloat(), 282475249.0 / 2147483646.0);

    // Reseeding with 12345 must reproduce the same five values and the same rand(100), so the
    // output depends only on the seed.
    auto sequence = [] {
        Brim::set_randomSeed(12345);
        std::vector<double> v;
        for (int i = 0; i < 5; ++i) v.push_back(Brim::get_random());
        v.push_back(Brim::rand(100));
        return v;
    };
    EXPECT_EQ(sequence(), sequence());
}

TEST_F(BrimTest, SeedSetterLimitsAndStuckSeeds) {
    // set_randomSeed returns the seed it stored: zero, negatives and NaN become 1, and anything
    // past the top becomes 2147483646; set by name, 7.9 is cut to 7, and the public randomSeed
    // shows the same value.
    EXPECT_EQ(Brim::set_randomSeed(0), 1);
    EXPECT_EQ(Brim::set_randomSeed(-5), 1);
    EXPECT_EQ(Brim::set_randomSeed(1e20), 2147483646);
    EXPECT_EQ(Brim::set_randomSeed(NAN), 1);
    rt::setStatic(Brim::staticClass(), "randomSeed", 7.9);
    EXPECT_EQ(enginetest::brimStatic("_seed").asInt(), 7);
    EXPECT_EQ(Brim::randomSeed, 7);

    // 2147483646 / 7 is 306783378, and times 16807 that is 2147483646 × 2401; the generator gives
    // 0 for it and stays at 0 on the next call.
    Brim::set_randomSeed(2147483646 / 7);
    EXPECT_EQ(Brim::get_random(), 0);
    EXPECT_EQ(Brim::get_random(), 0);
}

TEST_F(BrimTest, ChooseAndShuffleAdvanceTheGeneratorAsStated) {
    enginetest::setBrimStatic("_seed", 1);
    // An empty array yields null, yet the generator still takes one step.
    EXPECT_TRUE(Brim::choose(arr({})).isNull());
    EXPECT_EQ(enginetest::brimStatic("_seed").asInt(), 16807);  // still advanced

    enginetest::setBrimStatic("_seed", 1);
    auto one = arr({42});
    Brim::shuffle(one);
    EXPECT_EQ(enginetest::brimStatic("_seed").asInt(), 1);  // fewer than two elements: untouched

    // Only the contents are checked: sorted, the shuffled array must still hold 1 to 5.
    auto a = arr({1, 2, 3, 4, 5});
    Brim::set_randomSeed(99);
    Brim::shuffle(a);
    std::vector<int> got;
    for (auto& v : a->values()) got.push_back(v.asInt());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(BrimTest, ObjectHelpersWorkOnAnythingWithXAndY) {
    auto e = rt::make<com::brimlet::Entity>(3.0, 4.0);
    auto anchor = rt::make<nme::geom::Point>(0, 0);
    // e at (3, 4) is 5 from the anchor; with distance 2 it moves along the same line to (1.2,
    // 1.6).
    Brim::anchorTo(e, anchor, 2);
    EXPECT_NEAR(e->x, 1.2, 1e-12);
    EXPECT_NEAR(e->y, 1.6, 1e-12);

    auto o = rt::make<rt::DynamicObject>(std::initializer_list<std::pair<std::string, rt::Dynamic>>{{"x", 0.0}, {"y", 0.0}});
    // Each call moves at most 4: from 0 to 4, then to the target 5 without passing it.
    Brim::stepTowards(o, 10, 0, 4);
    EXPECT_DOUBLE_EQ(o->get("x").asFloat(), 4);
    Brim::stepTowards(o, 5, 0, 4);
    EXPECT_DOUBLE_EQ(o->get("x").asFloat(), 5);

    // With padding 2 the rectangle from 10 to 30 narrows to 12 to 28, so (5, 0) is pushed to (12,
    // 12).
    Brim::clampInRect(o, 10, 10, 20, 20, 2);
    EXPECT_DOUBLE_EQ(o->get("x").asFloat(), 12);
    EXPECT_DOUBLE_EQ(o->get("y").asFloat(), 12);

    // angleXY puts the object 5 away at 90 degrees, which with y downward is (0, 5).
    Brim::angleXY(o, 90, 5);
    EXPECT_NEAR(o->get("x").asFloat(), 0, 1e-12);
    EXPECT_DOUBLE_EQ(o->get("y").asFloat(), 5);
}

// set_scene only records a request in _goto and returns the scene still current; get_scene keeps
// giving the old scene until a swap.
TEST_F(BrimTest, SceneRequestIsDeferredAndReplaceable) {
    rt::Ref<Scene> first = Brim::get_scene();
    auto a = rt::make<Scene>(), b = rt::make<Scene>();

    EXPECT_EQ(Brim::set_scene(a), first);  // the result is the old scene
    EXPECT_EQ(Brim::get_scene(), first);
    rt::setStatic(Brim::staticClass(), "scene", b);
    EXPECT_EQ(enginetest::brimStatic("_goto").asObject(), b);  // the second request replaces the first

    Brim::set_scene(first);  // the current scene: the pending switch stays
    EXPECT_EQ(enginetest::brimStatic("_goto").asObject(), b);
    Brim::set_scene(nullptr);  // null cancels it
    EXPECT_TRUE(Brim::gotoIsNull());

    // The deprecated alias behaves the same and creates no console.
    EXPECT_EQ(Brim::set_world(a), first);
    EXPECT_EQ(Brim::get_world(), first);
    EXPECT_FALSE(Brim::consoleEnabled());
}

TEST_F(BrimTest, SwapWithNothingPendingKeepsTheScene) {
    rt::Ref<Scene> current = Brim::get_scene();
    // With nothing pending, swapScene leaves the scene as it was, whether called directly or by
    // name; once a scene is requested it switches to it and clears _goto.
    Brim::swapScene();
    rt::callStatic(Brim::staticClass(), "swapScene");
    EXPECT_EQ(Brim::get_scene(), current);
    auto next = rt::make<Scene>();
    Brim::set_scene(next);
    Brim::swapScene();
    EXPECT_EQ(Brim::get_scene(), next);
    EXPECT_TRUE(Brim::gotoIsNull());
}

TEST_F(BrimTest, VolumeAndPanAreLimitedAndMirrored) {
    // set_volume and set_pan copy their values into this transform. Volume is limited only from
    // below at 0, so 2.0 is kept, while pan is held to -1 through 1.
    auto st = enginetest::brimStatic("_soundTransform").as<nme::media::SoundTransform>();
    ASSERT_TRUE(st);
    Brim::set_volume(-0.5);
    EXPECT_EQ(enginetest::brimStatic("_volume").asFloat(), 0);
    rt::setStatic(Brim::staticClass(), "volume", 2.0);
    EXPECT_EQ(Brim::get_volume(), 2);
    EXPECT_EQ(st->volume, 2);
    Brim::set_pan(1.5);
    EXPECT_EQ(enginetest::brimStatic("_pan").asFloat(), 1);
    Brim::set_pan(-3);
    EXPECT_EQ(enginetest::brimStatic("_pan").asFloat(), -1);
    EXPECT_EQ(st->pan, -1);

    st->volume = 0.25;  // unchanged value: the transform is left alone
    Brim::set_volume(2);
    EXPECT_EQ(st->volume, 0.25);
}

TEST_F(BrimTest, ConstantsAndConsole) {
    auto& cls = Brim::staticClass();
    // A constant read by name must equal a Dynamic of the same kind, an int 10 or a string;
    // NUMBER_MAX_VALUE is compared against 179 × 10^306, computed the same way, since EXPECT_EQ
    // needs exact equality.
    EXPECT_EQ(rt::getStatic(cls, "VERSION"), rt::Dynamic("2.2.0"));
    EXPECT_EQ(rt::getStatic(cls, "BASELAYER"), rt::Dynamic(10));
    EXPECT_EQ(rt::getStatic(cls, "INT_MAX_VALUE"), rt::Dynamic(2147483646));
    EXPECT_EQ(rt::getStatic(cls, "NUMBER_MAX_VALUE"), rt::Dynamic(std::pow(10.0, 306) * 179));
    // DEG and RAD are reciprocal factors, so their product is 1.
    EXPECT_DOUBLE_EQ(Brim::get_DEG() * Brim::get_RAD(), 1);
    EXPECT_EQ(rt::getStatic(cls, "defaultFont"), rt::Dynamic("font/04B_03__.ttf"));

    rt::callStatic(cls, "log", {"a", 1});  // no console: nothing happens, none is made
    EXPECT_FALSE(Brim::consoleEnabled());
    // get_console makes the console on its first read, and the "console" static then holds that
    // same object.
    auto c = Brim::get_console();
    EXPECT_TRUE(Brim::consoleEnabled());
    EXPECT_EQ(rt::getStatic(cls, "console").asObject(), c);
}

TEST_F(BrimTest, BitmapCacheIsReachableByName) {
    enginetest::TestAssetTable assets;
    auto& cls = Brim::staticClass();
    auto cache = rt::getStatic(cls, "_bitmap").as<rt::DynamicObject>();
    ASSERT_TRUE(cache);
    // The cache starts empty; getBitmap files what it loads under its path, and the static is read
    // again before the second check.
    EXPECT_TRUE(cache->names().empty());
    auto bitmap = Brim::getBitmap("gfx/Doom.png");
    ASSERT_TRUE(bitmap);
    cache = rt::getStatic(cls, "_bitmap").as<rt::DynamicObject>();
    EXPECT_EQ(cache->names(), std::vector<std::string>{"gfx/Doom.png"});
    EXPECT_EQ(cache->get("gfx/Doom.png").asObject(), bitmap);
}

TEST_F(BrimTest, TimeFlagMeasuresFromTheLastMark) {
    enginetest::freshPlatform();
    // Setting the mark 2.5 seconds before nme::Lib::stamp() makes the first timeFlag report 2.5;
    // that call also moves the mark to the present, so the next one reports about 0.
    rt::setStatic(Brim::staticClass(), "time", nme::Lib::stamp() - 2.5);
    EXPECT_NEAR(Brim::timeFlag(), 2.5, 1e-9);
    EXPECT_NEAR(Brim::timeFlag(), 0, 1e-9);
}

}  // namespace
