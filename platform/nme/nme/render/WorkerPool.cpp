#include "nme/render/WorkerPool.h"

#include <unistd.h>

#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace nme::render {

namespace {

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Polls this many times before sleeping: jobs of one frame come close together, and a sleeping
// thread takes tens of microseconds to wake.
constexpr int SPINS = 4000;

}  // namespace

WorkerPool::WorkerPool(int threads) : _pid(int(::getpid())) {
    for (int i = 1; i < threads; ++i) _workers.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    if (int(::getpid()) != _pid) {
        // A forked child has none of these threads: there is nothing to stop or join.
        for (std::thread& t : _workers) new (&t) std::thread();
        return;
    }
    _job.store(STOP, std::memory_order_release);
    _job.notify_all();
    for (std::thread& t : _workers)
        if (t.joinable()) t.join();
}

bool WorkerPool::claim(std::uint64_t& word, int& part) {
    while (word != STOP) {
        const std::uint64_t next = word & PART_MASK, parts = (word >> PART_BITS) & PART_MASK;
        if (next >= parts) return false;
        if (_job.compare_exchange_weak(word, word + 1, std::memory_order_acquire, std::memory_order_acquire)) {
            part = int(next);
            return true;
        }
    }
    return false;
}

void WorkerPool::work() {
    std::uint64_t word = _job.load(std::memory_order_acquire);
    for (;;) {
        int part;
        if (claim(word, part)) {
            // The job cannot change while a part of it is held, so these belong to it.
            _task.load(std::memory_order_relaxed)(_context.load(std::memory_order_relaxed), part);
            if (_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) _pending.notify_one();
            word = _job.load(std::memory_order_acquire);
            continue;
        }
        if (word == STOP) return;
        const std::uint64_t idle = word;
        for (int i = 0; i < SPINS && word == idle; ++i) {
            relax();
            word = _job.load(std::memory_order_acquire);
        }
        if (word == idle) {
            _job.wait(idle, std::memory_order_acquire);
            word = _job.load(std::memory_order_acquire);
        }
    }
}

void WorkerPool::run(int parts, Task task, void* context) {
    std::unique_lock<std::mutex> lock(_running, std::try_to_lock);
    if (_workers.empty() || parts <= 1 || std::uint64_t(parts) > PART_MASK || !lock.owns_lock() ||
        int(::getpid()) != _pid) {
        for (int i = 0; i < parts; ++i) task(context, i);
        return;
    }
    _task.store(task, std::memory_order_relaxed);
    _context.store(context, std::memory_order_relaxed);
    _pending.store(parts, std::memory_order_relaxed);
    // 31 bits of generation, so a word never reads as STOP.
    const std::uint64_t generation = ((_job.load(std::memory_order_relaxed) >> 32) + 1) & 0x7FFFFFFF;
    std::uint64_t word = (generation << 32) | (std::uint64_t(parts) << PART_BITS);
    _job.store(word, std::memory_order_release);
    _job.notify_all();

    int part;
    while (claim(word, part)) {
        task(context, part);
        _pending.fetch_sub(1, std::memory_order_acq_rel);
    }
    int left = _pending.load(std::memory_order_acquire);
    for (int i = 0; i < SPINS && left != 0; ++i) {
        relax();
        left = _pending.load(std::memory_order_acquire);
    }
    while (left != 0) {
        _pending.wait(left, std::memory_order_acquire);
        left = _pending.load(std::memory_order_acquire);
    }
}

}  // namespace nme::render
