#pragma once

#include <chrono>

#ifdef __linux__
#include <atomic>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace nme::backend {

// The main loop's sleep, which another thread (the audio thread, when a sound ends) may cut
// short. A wake while the loop is not asleep makes its next sleep return at once, and no later
// one. The loop sleeps some 300 times a second (the engine's 4 ms timer and the frames), so on
// Linux a sleep is one futex call on a word: in a process with other threads (the audio
// thread), a condition variable's wait that times out takes its mutex back as contended and
// spends a second call to release it.
class LoopWaiter {
public:
    // Any thread.
    void wake();
    // The loop's thread: returns at `until`, on a wake, or early now and then (a signal); the
    // caller works out again what is due.
    void sleepUntil(std::chrono::steady_clock::time_point until);

private:
#ifdef __linux__
    static constexpr int kIdle = 0, kSleeping = 1, kWoken = 2;
    std::atomic<int> _state{kIdle};
#else
    std::mutex _lock;
    std::condition_variable _cv;
    bool _woken = false;
#endif
};

}  // namespace nme::backend
