#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace nme::render {

// A few threads, started once, that share the numbered parts of one job with the thread that
// runs it. Nothing is allocated per job. Only one job runs at a time: a second caller meanwhile,
// or a caller in a forked child (which has no threads), runs its parts alone.
class WorkerPool {
public:
    using Task = void (*)(void* context, int part);

    // `threads` counts the caller: a pool of 1 starts no thread.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return int(_workers.size()) + 1; }
    // Runs task(context, i) for every i < parts, in any order and on any of the threads;
    // returns when all have returned.
    void run(int parts, Task task, void* context);

private:
    // The job word: generation (high 32 bits), parts (next 16), next part to take (low 16).
    static constexpr int PART_BITS = 16;
    static constexpr std::uint64_t PART_MASK = (std::uint64_t(1) << PART_BITS) - 1;
    static constexpr std::uint64_t STOP = ~std::uint64_t(0);

    void work();
    bool claim(std::uint64_t& word, int& part);

    std::vector<std::thread> _workers;
    std::mutex _running;
    std::atomic<std::uint64_t> _job{0};
    std::atomic<int> _pending{0};
    // Written before a job is published, read only by a thread holding one of its parts.
    std::atomic<Task> _task{nullptr};
    std::atomic<void*> _context{nullptr};
    int _pid = 0;
};

}  // namespace nme::render
