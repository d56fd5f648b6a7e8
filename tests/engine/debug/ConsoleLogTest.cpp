// The console's log and watch list before it is enabled: what each call appends, and what it
// ignores. Reached by name, as Brim.log and game code reach them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "com/brimlet/debug/Console.h"

using com::brimlet::debug::Console;

namespace {

// Returns an array's elements as strings; anything that is not an array gives an empty list.
std::vector<std::string> texts(const rt::Dynamic& list) {
    std::vector<std::string> out;
    if (auto a = list.as<rt::Array>())
        for (const auto& v : a->values()) out.push_back(v.toString());
    return out;
}

struct LogCase {
    const char* name;
    rt::Dynamic argument;  // what `log` is handed by name
    std::vector<std::string> entries;
};

class ConsoleLog : public testing::TestWithParam<LogCase> {
protected:
    void SetUp() override { enginetest::resetBrim(); }
    void TearDown() override { enginetest::resetBrim(); }
};

// Wraps the items in an rt::Array held as a Dynamic, the form that log and watch take by name.
rt::Dynamic array(rt::Args items) { return rt::make<rt::Array>(std::move(items)); }

TEST_P(ConsoleLog, AppendsItsEntries) {
    // The console is never enabled, so log only appends to LOG.
    auto console = rt::make<Console>();
    rt::callMethod(console, "log", {GetParam().argument});
    EXPECT_EQ(texts(rt::getField(console, "LOG")), GetParam().entries);
}

// As traced, {"a\nb", 2} joins to "a\nb 2" and then splits at the line end into "a" and "b 2"; a
// trailing line end leaves an empty last entry; a lone null adds nothing, while two nulls add one
// entry.
INSTANTIATE_TEST_SUITE_P(
    Messages, ConsoleLog,
    testing::Values(LogCase{"JoinedBySpaces", array({"a", 1, rt::Dynamic()}), {"a 1 null"}},
                    LogCase{"FloatsAsShortestText", array({3.0, 0.25}), {"3 0.25"}},
                    LogCase{"SplitAtEveryLineEnd", array({"one\ntwo\n"}), {"one", "two", ""}},
                    LogCase{"ALineEndInAJoinedMessage", array({"a\nb", 2}), {"a", "b 2"}},
                    LogCase{"NothingForNoData", array({}), {}},
                    LogCase{"NothingForALoneNull", array({rt::Dynamic()}), {}},
                    LogCase{"ANullAmongOthersIsWritten", array({rt::Dynamic(), rt::Dynamic()}), {"null null"}},
                    LogCase{"ABareValueAsOneElement", rt::Dynamic("bare"), {"bare"}}),
    [](const testing::TestParamInfo<LogCase>& i) { return std::string(i.param.name); });

// The watch list starts as x, y, layer; an empty array adds nothing, names are appended in order
// with duplicates kept, and a bare string counts as one name.
TEST(ConsoleWatch, AppendsNamesInOrderAndIgnoresNoNames) {
    enginetest::resetBrim();
    auto console = rt::make<Console>();
    const std::vector<std::string> start = {"x", "y", "layer"};
    EXPECT_EQ(texts(rt::getField(console, "WATCH_LIST")), start);
    rt::callMethod(console, "watch", {array({})});
    EXPECT_EQ(texts(rt::getField(console, "WATCH_LIST")), start);
    rt::callMethod(console, "watch", {array({"speed", "x"})});
    rt::callMethod(console, "watch", {rt::Dynamic("name")});
    EXPECT_EQ(texts(rt::getField(console, "WATCH_LIST")),
              (std::vector<std::string>{"x", "y", "layer", "speed", "x", "name"}));
    enginetest::resetBrim();
}

}  // namespace
