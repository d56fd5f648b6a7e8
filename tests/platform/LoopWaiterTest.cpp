#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "nme/backend/LoopWaiter.h"

using nme::backend::LoopWaiter;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// How long a sleep until `ms` from now lasted.
Clock::duration sleepFor(LoopWaiter& w, int ms) {
    const auto start = Clock::now();
    w.sleepUntil(start + milliseconds(ms));
    return Clock::now() - start;
}

}  // namespace

// With no wake, a sleep lasts until its time, also one whose time has passed (it returns at once).
TEST(LoopWaiter, SleepsUntilTheTimeWhenNothingWakesIt) {
    LoopWaiter w;
    EXPECT_GE(sleepFor(w, 30), milliseconds(30));
    EXPECT_LT(sleepFor(w, -5), milliseconds(1000));
}

// A wake from another thread ends a long sleep; one that came before the sleep skips it, and
// only it: several wakes before a sleep count as one, and the sleep after waits again.
TEST(LoopWaiter, AWakeEndsTheSleepItMeetsOrTheNextOneOnly) {
    LoopWaiter w;
    std::thread waker([&w] {
        std::this_thread::sleep_for(milliseconds(50));
        w.wake();
    });
    EXPECT_LT(sleepFor(w, 20000), milliseconds(10000));
    waker.join();

    w.wake();
    w.wake();
    EXPECT_LT(sleepFor(w, 20000), milliseconds(10000));
    EXPECT_GE(sleepFor(w, 30), milliseconds(30));
}

// Wakes racing with sleeps from another thread: none is lost, so the sleeper never waits out a
// long sleep after the last wake.
TEST(LoopWaiter, NoWakeIsLostWhenWakesRaceWithSleeps) {
    LoopWaiter w;
    std::atomic<bool> done{false};
    std::thread waker([&] {
        for (int i = 0; i < 2000; ++i) {
            w.wake();
            if (i % 16 == 0) std::this_thread::yield();
        }
        done = true;
        w.wake();
    });
    const auto start = Clock::now();
    while (!done) w.sleepUntil(Clock::now() + std::chrono::seconds(20));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    waker.join();
}
