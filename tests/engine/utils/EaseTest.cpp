#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../EngineTestSupport.h"
#include "com/brimlet/utils/Ease.h"
#include "rt/Reflect.h"

namespace {

using com::brimlet::utils::Ease;

struct Row {
    const char* name;
    double (*fn)(double);
    double at0, at25, at50, at75, at100;
};

// Worked out from the formulas: both ends, the quarters and the midpoint, where the InOut
// functions switch formulas.
const Row rows[] = {
    {"quadIn", &Ease::quadIn, 0, 0.0625, 0.25, 0.5625, 1},
    {"quadOut", &Ease::quadOut, 0, 0.4375, 0.75, 0.9375, 1},
    {"quadInOut", &Ease::quadInOut, 0, 0.125, 0.5, 0.875, 1},
    {"cubeIn", &Ease::cubeIn, 0, 0.015625, 0.125, 0.421875, 1},
    {"cubeOut", &Ease::cubeOut, 0, 0.578125, 0.875, 0.984375, 1},
    {"cubeInOut", &Ease::cubeInOut, 0, 0.0625, 0.5, 0.9375, 1},
    {"quartIn", &Ease::quartIn, 0, 0.00390625, 0.0625, 0.31640625, 1},
    {"quartOut", &Ease::quartOut, 0, 0.68359375, 0.9375, 0.99609375, 1},
    {"quartInOut", &Ease::quartInOut, 0, 0.03125, 0.5, 0.96875, 1},
    {"quintIn", &Ease::quintIn, 0, 0.0009765625, 0.03125, 0.2373046875, 1},
    {"quintOut", &Ease::quintOut, 0, 0.7626953125, 0.96875, 0.9990234375, 1},
    {"quintInOut", &Ease::quintInOut, 0, 0.015625, 0.5, 0.984375, 1},
    {"sineIn", &Ease::sineIn, 0, 0.07612046748871326, 0.2928932188134524, 0.6173165676349102, 1},
    {"sineOut", &Ease::sineOut, 0, 0.3826834323650898, 0.7071067811865475, 0.9238795325112867, 1},
    {"sineInOut", &Ease::sineInOut, 0, 0.1464466094067262, 0.5, 0.8535533905932737, 1},
    {"bounceIn", &Ease::bounceIn, 0, 0.02734375, 0.234375, 0.52734375, 1},
    {"bounceOut", &Ease::bounceOut, 0, 0.47265625, 0.765625, 0.97265625, 1},
    {"bounceInOut", &Ease::bounceInOut, 0, 0.1171875, 0.5, 0.8828125, 1},
    {"circIn", &Ease::circIn, 0, 0.031754163448145745, 0.1339745962155614, 0.3385621722338523, 1},
    {"circOut", &Ease::circOut, 0, 0.6614378277661477, 0.8660254037844386, 0.9682458365518543, 1},
    {"circInOut", &Ease::circInOut, 0, 0.0669872981077807, 0.5, 0.9330127018922193, 1},
    // The exponential ends are not exact.
    {"expoIn", &Ease::expoIn, 0.0009765625, 0.005524271728019903, 0.03125, 0.1767766952966369, 1},
    {"expoOut", &Ease::expoOut, 0, 0.8232233047033631, 0.96875, 0.99447572827198, 0.9990234375},
    {"expoInOut", &Ease::expoInOut, 0.00048828125, 0.015625, 0.5, 0.984375, 0.99951171875},
    // The back family dips below 0 and overshoots 1.
    {"backIn", &Ease::backIn, 0, -0.06413656250000001, -0.08769750000000004, 0.1825903124999999, 1},
    {"backOut", &Ease::backOut, 0, 0.8174096875000001, 1.0876975, 1.0641365625, 1},
    {"backInOut", &Ease::backInOut, 0, -0.04384875000000002, 0.5, 1.04384875, 1},
};

class EaseTest : public testing::Test {
protected:
    void SetUp() override { rt::initStatics(); }
};

TEST_F(EaseTest, EveryFunctionMatchesItsFormulaDirectlyAndByName) {
    const double ts[] = {0, 0.25, 0.5, 0.75, 1};
    const rt::ClassInfo& cls = Ease::staticClass();
    for (const Row& row : rows) {
        const double want[] = {row.at0, row.at25, row.at50, row.at75, row.at100};
        rt::Function byValue = rt::getStatic(cls, row.name).asFunction();
        ASSERT_TRUE(byValue) << row.name;
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(row.fn(ts[i]), want[i], 1e-15) << row.name << "(" << ts[i] << ")";
            // The same function as a value (what a tween holds) and as a call by name.
            EXPECT_EQ(byValue.callFloat(ts[i]), row.fn(ts[i])) << row.name;
            EXPECT_EQ(byValue(ts[i]).asFloat(), row.fn(ts[i])) << row.name;
            EXPECT_EQ(rt::callStatic(cls, row.name, {ts[i]}).asFloat(), row.fn(ts[i])) << row.name;
        }
    }
}

TEST_F(EaseTest, MidpointsAndArcEdges) {
    // quadInOut takes its first formula at 0.5, bounceInOut its second: both land on 0.5.
    EXPECT_EQ(Ease::quadInOut(0.5), 0.5);
    EXPECT_EQ(Ease::bounceInOut(0.5), 0.5);
    EXPECT_EQ(Ease::expoInOut(0.5), 0.5);
    EXPECT_EQ(Ease::bounceOut(0.5), 0.765625);
    // B1 itself falls in the second arc, which starts at 1.
    EXPECT_NEAR(Ease::bounceOut(Ease::B1), 1, 1e-12);
    // The dip and the overshoot of the back family.
    EXPECT_NEAR(Ease::backIn(0.42), -0.0998, 1e-3);
    EXPECT_NEAR(Ease::backOut(0.58), 1.0998, 1e-3);
}

TEST_F(EaseTest, CircBeyondTheUnitRangeIsNaN) {
    // circIn leaves [0, 1] past its end, circOut before its start: the root of a negative number.
    for (double t : {1.5, 2.0, -1.5}) EXPECT_TRUE(std::isnan(Ease::circIn(t))) << t;
    for (double t : {-0.5, -2.0, 2.5}) EXPECT_TRUE(std::isnan(Ease::circOut(t))) << t;
    EXPECT_TRUE(std::isnan(Ease::circInOut(-1)));
    // The other families just follow their formulas beyond the ends.
    EXPECT_EQ(Ease::quadIn(2), 4);
    EXPECT_EQ(Ease::quadOut(-1), -3);
}

TEST_F(EaseTest, ConstantsByName) {
    const rt::ClassInfo& cls = Ease::staticClass();
    struct {
        const char* name;
        double value;
    } constants[] = {
        {"B1", 0.36363636363636365}, {"B2", 0.7272727272727273}, {"B3", 0.5454545454545454},
        {"B4", 0.9090909090909091},  {"B5", 0.8181818181818182}, {"B6", 0.9545454545454546},
        {"PI", 3.141592653589793},   {"PI2", 1.5707963267948966}, {"EL", 13.962634015954636},
    };
    for (const auto& c : constants) EXPECT_DOUBLE_EQ(rt::getStatic(cls, c.name).asFloat(), c.value) << c.name;
    EXPECT_EQ(rt::callStatic(cls, "get_PI2").asFloat(), 1.5707963267948966);
    // Constants take no writes by name.
    EXPECT_THROW(rt::setStatic(cls, "B1", 5.0), rt::Error);  // a constant
    EXPECT_EQ(Ease::B1, 1 / 2.75);
}

}  // namespace
