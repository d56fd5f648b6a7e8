#include "nme/backend/LoopWaiter.h"

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#endif

namespace nme::backend {

#ifdef __linux__

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the futex word is a plain int");

void LoopWaiter::wake() {
    if (_state.exchange(kWoken) == kSleeping)
        ::syscall(SYS_futex, reinterpret_cast<int*>(&_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void LoopWaiter::sleepUntil(std::chrono::steady_clock::time_point until) {
    // A wake since the last sleep left the word at kWoken: this sleep is skipped.
    int idle = kIdle;
    if (!_state.compare_exchange_strong(idle, kSleeping)) {
        _state.store(kIdle);
        return;
    }
    // steady_clock is CLOCK_MONOTONIC, the clock of an absolute FUTEX_WAIT_BITSET.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    timespec at{};
    if (ns > 0) {
        at.tv_sec = time_t(ns / 1000000000);
        at.tv_nsec = long(ns % 1000000000);
    }
    // Returns 0 on a wake, and fails at once when a wake came between the exchange above and
    // this call (the word is no longer kSleeping): either way that wake ended this sleep.
    const long r = ::syscall(SYS_futex, reinterpret_cast<int*>(&_state), FUTEX_WAIT_BITSET_PRIVATE, kSleeping, &at,
                             nullptr, FUTEX_BITSET_MATCH_ANY);
    if (r == 0 || errno == EAGAIN) {
        _state.store(kIdle);
        return;
    }
    // At the time or on a signal: a wake that came since is left for the next sleep.
    int sleeping = kSleeping;
    _state.compare_exchange_strong(sleeping, kIdle);
}

#else

void LoopWaiter::wake() {
    {
        std::lock_guard<std::mutex> g(_lock);
        _woken = true;
    }
    _cv.notify_one();
}

void LoopWaiter::sleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> g(_lock);
    _cv.wait_until(g, until, [this] { return _woken; });
    _woken = false;
}

#endif

}  // namespace nme::backend
