/*
 * Checks trace output. BRIM_TRACE passes a value and its call site to the current trace function.
 * rt::setTraceFunction swaps that function and returns the one it replaced, and nullptr brings
 * back the default, which prints "File:line: value". The Trace fixture installs a function that
 * records every call in seen, and puts the default back afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ChildProcess.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace tracetest {

// Registered as test.trace.Speaker, so a trace inside its method reports that name as the class.
class Speaker : public rt::Object {
    BRIM_CLASS(Speaker, rt::Object)
public:
    int line = 0;
    void speak() {
        // Records the line of the BRIM_TRACE just below, so the test can compare it with the
        // reported line.
        line = __LINE__ + 1;
        BRIM_TRACE("hi");
    }
};
BRIM_REFLECT(Speaker, "test.trace.Speaker") {}

struct Seen {
    rt::Dynamic value;
    rt::PosInfo pos;
};

}  // namespace tracetest

using tracetest::Seen;

class Trace : public ::testing::Test {
protected:
    std::vector<Seen> seen;
    void SetUp() override {
        rt::setTraceFunction([this](const rt::Dynamic& v, const rt::PosInfo& p) { seen.push_back({v, p}); });
    }
    // Restores the default so that no later trace reaches the lambda holding this fixture's this.
    void TearDown() override { rt::setTraceFunction(nullptr); }
};

TEST_F(Trace, CallSiteCarriesFileLineClassAndMethod) {
    auto speaker = rt::make<tracetest::Speaker>();
    speaker->speak();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value, rt::Dynamic("hi"));
    EXPECT_EQ(seen[0].pos.fileName, "TraceTest");
    EXPECT_EQ(seen[0].pos.lineNumber, speaker->line);
    EXPECT_EQ(seen[0].pos.className, "test.trace.Speaker");
    EXPECT_EQ(seen[0].pos.methodName, "speak");

    int line = __LINE__ + 1;
    BRIM_TRACE(2.5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].pos.className, "");  // outside any class
    EXPECT_EQ(seen[1].pos.lineNumber, line);
}

TEST_F(Trace, ReplacingReturnsThePreviousFunction) {
    // Clearing returns the fixture's function. Calling it directly and then putting it back gives
    // the two recorded entries.
    rt::TraceFunction mine = rt::setTraceFunction(nullptr);
    ASSERT_TRUE(mine);
    mine("direct", rt::PosInfo{});
    rt::setTraceFunction(mine);
    rt::trace("again", rt::PosInfo{});
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Trace, AFunctionMayReplaceItselfWhileItRuns) {
    // The first function replaces itself and then still reads big and v. The test passes only if
    // that function stays alive until it returns.
    std::string big(200, 'x');  // a capture large enough to live on the heap
    rt::setTraceFunction([this, big](const rt::Dynamic& v, const rt::PosInfo& p) {
        rt::setTraceFunction([this](const rt::Dynamic& v2, const rt::PosInfo& p2) { seen.push_back({v2, p2}); });
        seen.push_back({rt::Dynamic(big.substr(0, 3)) + v.toString(), p});
    });
    rt::trace("a", rt::PosInfo{});
    rt::trace("b", rt::PosInfo{});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].value, rt::Dynamic("xxxa"));
    // The second call reaches only the replacement, which adds no prefix.
    EXPECT_EQ(seen[1].value, rt::Dynamic("b"));
}

TEST(TraceDefault, WritesFileLineAndMessageToStandardOutput) {
    auto r = testsupport::runInChild([] {
        rt::trace("hi", rt::PosInfo{"Main", 12, "Main", "new"});
        // An empty class name changes nothing here, because the default prints only the file and
        // the line.
        rt::trace(0.25, rt::PosInfo{"Grid", 338, "", ""});
        rt::trace(rt::Dynamic(), rt::PosInfo{"Assets", 149, "nme.installer.Assets", "getBitmapData"});
        rt::setTraceFunction([](const rt::Dynamic& v, const rt::PosInfo& p) {
            std::printf("%s(%d): %s\n", p.className.c_str(), p.lineNumber, v.toString().c_str());
        });
        rt::trace("hi", rt::PosInfo{"Main", 12, "Main", "new"});
        rt::setTraceFunction(nullptr);  // back to the default
        rt::trace(7, rt::PosInfo{"Main", 13, "Main", "new"});
        return 0;
    });
    EXPECT_EQ(r.out, "Main:12: hi\nGrid:338: 0.25\nAssets:149: null\nMain(12): hi\nMain:13: 7\n");
}

TEST(TraceDefault, FileNameDropsFoldersAndExtension) {
    EXPECT_EQ(rt::traceFileName("/a/b/Grid.cpp"), "Grid");
    EXPECT_EQ(rt::traceFileName("Assets"), "Assets");
    // Dots in folder names are not taken for an extension.
    EXPECT_EQ(rt::traceFileName("dir.v2/Main.cpp"), "Main");
}
