// What the main loop's sleep costs the CPU: the game in a window sleeps until its next timer or
// frame some 300 times a second (the engine's 4 ms timer and 60 frames), and on a virtual machine
// each sleep and wake is dear. One iteration is one 4 ms sleep; its time is this thread's CPU
// time, so the sleep itself counts nothing and the way into and out of it everything.
// - the loop's sleep (LoopWaiter), against
// - the same sleep on a condition variable with a flag, as a portable loop would have it.
// Another thread is kept parked meanwhile, as the audio thread is in the game: with one thread
// only, the C library takes shortcuts on mutexes that a game never gets.
// The cases run in rounds (--rounds=N, see Rounds.h); prints the median of the ratio's per-round
// values.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "Rounds.h"
#include "nme/backend/LoopWaiter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::milliseconds(4);

void loopWaiter(benchmark::State& state) {
    nme::backend::LoopWaiter waiter;
    auto due = Clock::now();
    for (auto _ : state) {
        due += kPeriod;
        waiter.sleepUntil(due);
    }
}

void conditionVariable(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable cv;
    bool woken = false;
    auto due = Clock::now();
    for (auto _ : state) {
        due += kPeriod;
        std::unique_lock<std::mutex> g(lock);
        cv.wait_until(g, due, [&] { return woken; });
        woken = false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::Rounds rounds(argc, argv);
    std::promise<void> finish;
    std::thread parked([done = finish.get_future()]() mutable { done.wait(); });
    const int sleeps = bench::smoke() ? 10 : 500;  // two seconds a case
    auto us = [sleeps](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->Iterations(sleeps); };
    rounds.add("sleep_4ms/loop_waiter", loopWaiter, us);
    rounds.add("sleep_4ms/condition_variable", conditionVariable, us);
    rounds.registerAll();
    const std::string n = "/iterations:" + std::to_string(sleeps);  // in the names of fixed-count cases
    rounds.ratio("CPU per sleep: condition variable / loop waiter", "sleep_4ms/condition_variable" + n,
                 "sleep_4ms/loop_waiter" + n);
    const int status = bench::runMain(argc, argv, &rounds);
    finish.set_value();
    parked.join();
    return status;
}
