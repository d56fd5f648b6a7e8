/*
 * Tests the debug LayerList, a panel whose first child is its mask, to which set() adds, reuses or
 * removes Label children, one per layer number given, and whose update() moves a scroll velocity
 * driven by the mouse wheel. Each test starts from a new list after resetBrim, so static engine
 * state from an earlier test does not carry over. labels() collects only the Label children, so
 * the mask is left out of every label count. The wheel cases are parameterised: each writes a
 * delta into Input, calls update() repeatedly and reads the private _velocity by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "com/brimlet/debug/Label.h"
#include "com/brimlet/debug/LayerList.h"
#include "nme/events/MouseEvent.h"

using com::brimlet::debug::Label;
using com::brimlet::debug::LayerList;

namespace {

class LayerListTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        list = rt::make<LayerList>();
    }
    void TearDown() override { enginetest::resetBrim(); }

    // Builds the runtime array that set() takes, pushing the numbers in the given order;
    // layers({}) gives an empty array, and set() answers that by removing every label.
    static rt::Ref<rt::Array> layers(std::vector<int> numbers) {
        auto a = rt::make<rt::Array>();
        for (int n : numbers) a->push(n);
        return a;
    }
    // Walks the children in display order and keeps only Labels, so the mask at child 0 never
    // appears; the raw pointers stay valid only while the list still holds those children.
    std::vector<Label*> labels() const {
        std::vector<Label*> out;
        for (const auto& c : list->children())
            if (auto* l = dynamic_cast<Label*>(c.get())) out.push_back(l);
        return out;
    }
    // What the platform does when a press and release fall on `target`.
    static void click(const rt::Ref<nme::display::DisplayObject>& target) {
        target->dispatchEvent(rt::make<nme::events::MouseEvent>(nme::events::MouseEvent::CLICK));
    }

    rt::Ref<LayerList> list;
};

TEST_F(LayerListTest, StartsWithItsMaskAndBackgroundClippedToTheDefaultSize) {
    // At the start there is one child, the mask; it and the background clip the list to 250 × 400
    // unless a size is passed to the constructor.
    ASSERT_EQ(list->get_numChildren(), 1);
    auto mask = list->getChildAt(0);
    EXPECT_EQ(list->get_mask(), mask);
    EXPECT_EQ(list->get_width(), 250);
    EXPECT_EQ(list->get_height(), 400);
    auto sized = rt::make<LayerList>(120, 90);
    EXPECT_EQ(sized->get_width(), 120);
    EXPECT_EQ(sized->get_height(), 90);
}

// Labels are reused in child order and keep their places; surplus ones go at once.
TEST_F(LayerListTest, SetShowsOneLabelPerLayerTwentyFivePixelsApart) {
    list->set(layers({10}));
    auto first = labels();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->get_text(), "Layer: 10");
    // Label i is placed at x 6, y 5 + 25 × i: the first sits at y 5 and the second, checked below,
    // at y 30.
    EXPECT_EQ(first[0]->get_x(), 6);
    EXPECT_EQ(first[0]->get_y(), 5);
    EXPECT_EQ(first[0]->get_width(), 250);
    EXPECT_EQ(first[0]->get_height(), 20);
    EXPECT_FALSE(first[0]->get_selectable());

    // The first label object is kept and retexted to layer 0, and a second one is appended for 10:
    // reuse goes by child order, not by layer value.
    list->set(layers({0, 10}));
    auto two = labels();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], first[0]);
    EXPECT_EQ(two[0]->get_text(), "Layer: 0");
    EXPECT_EQ(two[1]->get_text(), "Layer: 10");
    EXPECT_EQ(two[1]->get_y(), 30);

    list->set(layers({-2, 0, 10, 20, 30}));
    EXPECT_EQ(labels().back()->get_text(), "Layer: 30");
    EXPECT_EQ(labels()[0]->get_text(), "Layer: -2");
    // Going from five layers to one drops the four surplus labels in the same call, leaving only
    // the mask and one label.
    list->set(layers({7}));
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->get_text(), "Layer: 7");
    list->set(layers({}));
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(list->get_numChildren(), 1);  // the mask alone
}

TEST_F(LayerListTest, LabelShowsItsLayerOnlyWhenItChanges) {
    auto label = rt::make<Label>();
    EXPECT_EQ(label->get_text(), "");
    // set_layer returns the value it was given, and it rewrites the text only when the layer
    // differs from the stored one. That is why text changed from outside survives setting 0 again.
    EXPECT_EQ(label->set_layer(0), 0);
    EXPECT_EQ(label->get_text(), "Layer: 0");
    label->set_text("changed elsewhere");
    label->set_layer(0);
    EXPECT_EQ(label->get_text(), "changed elsewhere");
    // Setting the property by name goes through the same setter, and since 12 differs from 0 the
    // text is rewritten.
    rt::setProperty(rt::Dynamic(label), "layer", 12);
    EXPECT_EQ(label->get_text(), "Layer: 12");
    EXPECT_EQ(rt::getProperty(rt::Dynamic(label), "layer").asInt(), 12);
}

// The atlases cannot hide a layer: a clicked label is dimmed for good, also when reused for another
// layer. Clicks on anything but a label are ignored.
TEST_F(LayerListTest, ClickOnALabelDimsItAndOtherTargetsAreIgnored) {
    list->set(layers({0, 10}));
    auto shown = labels();
    click(rt::Ref<Label>(shown[1]));
    // Only the clicked label drops to 0.4; a second click leaves it at 0.4 rather than toggling it
    // back.
    EXPECT_DOUBLE_EQ(shown[1]->get_alpha(), 0.4);
    EXPECT_DOUBLE_EQ(shown[0]->get_alpha(), 1);
    click(rt::Ref<Label>(shown[1]));
    EXPECT_DOUBLE_EQ(shown[1]->get_alpha(), 0.4);

    auto mask = list->getChildAt(0);
    mask->set_alpha(1);
    click(mask);
    EXPECT_DOUBLE_EQ(mask->get_alpha(), 1);
    click(list);
    EXPECT_DOUBLE_EQ(list->get_alpha(), 1);

    list->set(layers({3, 4}));
    EXPECT_EQ(labels()[1]->get_text(), "Layer: 4");
    EXPECT_DOUBLE_EQ(labels()[1]->get_alpha(), 0.4);
}

// One wheel case: the delta written into Input, and the _velocity expected after each successive
// update().
struct WheelCase {
    const char* name;
    int delta;
    std::vector<double> velocities;
};

class LayerListWheel : public LayerListTest, public testing::WithParamInterface<WheelCase> {};

// The wheel's delta is added once and decays by 0.8 a step toward 0.
TEST_P(LayerListWheel, VelocityDecaysTowardZero) {
    const auto& c = GetParam();
    // The delta is a private static, so it is written by name on Input's class; the wheel flag is
    // set once, before the loop, and is not touched again.
    rt::setStatic(com::brimlet::utils::Input::staticClass(), "_mouseWheelDelta", c.delta);
    com::brimlet::utils::Input::mouseWheel = true;
    for (double expected : c.velocities) {
        list->update();
        EXPECT_NEAR(rt::getField(rt::Dynamic(list), "_velocity").asFloat(), expected, 1e-9);
    }
}

// The delta is added and decayed in the same update. Up3: 3 − 0.8 = 2.2, then 1.4 and 0.6; the
// next step would pass zero, so it stops at 0. Down5: −5 + 0.8 = −4.2, down to −0.2, then 0. In
// both, the delta counts only once across the repeated updates.
const WheelCase kWheel[] = {
    {"Up3", 3, {2.2, 1.4, 0.6, 0, 0}},
    {"Down5", -5, {-4.2, -3.4, -2.6, -1.8, -1, -0.2, 0, 0}},
    {"None", 0, {0, 0}},
};
// The name generator gives each instance its case name, such as
// Deltas/LayerListWheel.VelocityDecaysTowardZero/Up3.
INSTANTIATE_TEST_SUITE_P(Deltas, LayerListWheel, testing::ValuesIn(kWheel),
                         [](const testing::TestParamInfo<WheelCase>& i) { return std::string(i.param.name); });

}  // namespace
