// Runs a fuzz target many times on each input named on the command line (a file, or every file of
// a folder), without libFuzzer, and
// fails when the heap in use keeps growing from run to run. Every input must start from the
// process's start-up state: what one run leaves behind must not pile up, or a long fuzzing run
// ends in an out-of-memory that no input caused.
//
//   fuzz_<name>_fresh RUNS FOLDER_OR_FILE...
//
// Each file runs RUNS times to fill the caches that have a bound (cairo keeps a few hundred
// released fonts), then RUNS times more, over which the heap in use must stay where it was.

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "RunnerSupport.h"

#if defined(QUORVEX_FUZZ_ASAN)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes the program has allocated and not freed.
std::size_t heapInUse() {
#if defined(QUORVEX_FUZZ_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What the heap in use may grow by over the measured runs, per run. A state that carries over
// keeps at least an object or a node of a map a run, 48 bytes and more (the atlas reader's kept
// about 500); without any, the allocator's own rounding still moves the count by a few bytes.
constexpr std::size_t ALLOWED_PER_RUN = 32;

}  // namespace

int main(int argc, char** argv) {
    const long runs = argc > 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: %s RUNS FOLDER_OR_FILE...\n", argv[0]);
        return 1;
    }
    std::vector<std::filesystem::path> inputs;
    if (!fuzz::listInputs(argv + 2, argc - 2, inputs)) return 1;
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no input found\n", argv[0]);
        return 1;
    }
    int failed = 0;
    for (const auto& path : inputs) {
        fuzz::Input input;
        if (!fuzz::readInput(path.c_str(), input)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        for (long r = 0; r < runs; ++r) LLVMFuzzerTestOneInput(input.data.get(), input.size);
        const std::size_t before = heapInUse();
        for (long r = 0; r < runs; ++r) LLVMFuzzerTestOneInput(input.data.get(), input.size);
        const std::size_t after = heapInUse();
        const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
        const bool ok = growth <= static_cast<long long>(ALLOWED_PER_RUN) * runs;
        std::printf("%s: %lld bytes more in use after %ld more runs%s\n", path.filename().c_str(), growth, runs,
                    ok ? "" : ": each input does not start from the state the last one started from");
        failed += !ok;
    }
    return failed ? 1 : 0;
}
