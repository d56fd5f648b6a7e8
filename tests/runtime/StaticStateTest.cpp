#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "rt/StaticState.h"

namespace {

int staticInitRuns = 0;
std::vector<int> seenWhenGone;

// Two classes with state, the second's start-up value made from the first's, and an object that
// notes, when it goes, what the first's state holds then.
class First {
public:
    struct Witness {
        ~Witness() { seenWhenGone.push_back(First::state.value); }
    };
    static int& value() { return state.value; }
    static std::vector<std::string>& names() { return state.names; }
    static const Witness* witness() { return state.witness.get(); }

private:
    struct State {
        std::unique_ptr<Witness> witness;  // first: a member-wise assignment would drop it first
        int value = -1;                    // until start-up
        std::vector<std::string> names;
    };
    BRIM_STATE;
};
BRIM_STATE_START(First, 1) {
    State s;
    s.value = 10;
    s.witness = std::make_unique<Witness>();
    return s;
}

class Second {
public:
    static int copied() { return state.copied; }

private:
    struct State {
        int copied = -1;
    };
    BRIM_STATE;
};
BRIM_STATE_START(Second, 2) { return {First::value()}; }

BRIM_STATIC_INIT(StaticStateTestInit, 1) { ++staticInitRuns; }

// In a child process, as the program runs: the start-up values are there before start-up.
TEST(StaticState, ResetGivesTheStartUpValuesAgain) {
    auto r = testsupport::runInChild([] {
        std::printf("before start-up: %d %d\n", First::value(), Second::copied());
        rt::initStatics();
        std::printf("start-up: %d %d %d\n", First::value(), Second::copied(), staticInitRuns);
        First::value() = 99;
        First::names().push_back("left over");
        const First::Witness* before = First::witness();
        // The start-up values and new start-up objects, in the registered order (the second's
        // from the first's new value), and the other static set-up once more.
        rt::resetStatics();
        std::printf("reset: %d %d %d %zu %d\n", First::value(), Second::copied(), staticInitRuns,
                    First::names().size(), int(First::witness() && First::witness() != before));
        rt::initStatics();  // already done: nothing runs
        std::printf("again: %d\n", staticInitRuns);
        return 0;
    });
    EXPECT_EQ(r.out, "before start-up: -1 -1\nstart-up: 10 10 1\nreset: 10 10 2 0 1\nagain: 2\n");
    EXPECT_EQ(r.exitCode(), 0);
}

// The old state goes only once the new one is in place: what it held sees start-up values, not
// its own old ones or half of each.
TEST(StaticState, WhatTheOldStateHeldSeesTheNewOneWhenItGoes) {
    auto r = testsupport::runInChild([] {
        rt::resetStatics();
        First::value() = 42;
        seenWhenGone.clear();
        rt::resetStatics();
        for (int v : seenWhenGone) std::printf("%d\n", v);
        return 0;
    });
    EXPECT_EQ(r.out, "10\n");
    EXPECT_EQ(r.exitCode(), 0);
}

}  // namespace
