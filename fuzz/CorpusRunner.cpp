// Runs a fuzz target once over every file of the folders (or files) named on the command line,
// without libFuzzer: how each target's seed corpus runs as an ordinary test with any compiler.
// A finding aborts (a failed check or a sanitizer report), so the test fails on it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "RunnerSupport.h"

// One allocation larger than the limit fails the run, as libFuzzer's -malloc_limit_mb does: a
// reader that allocates what a file announces instead of what it holds is a finding even where
// the allocation would succeed. The hook sees every malloc, so the C libraries the readers stand
// on are held to it too.
namespace {

constexpr std::size_t kMallocLimit = std::size_t(QUORVEX_FUZZ_MALLOC_LIMIT_MB) << 20;

void checkAllocation(std::size_t size) {
    if (size <= kMallocLimit) return;
    // No stdio: it may allocate.
    char line[160];
    const int n = std::snprintf(line, sizeof line, "fuzz corpus: an allocation of %zu bytes, over the limit of %d MiB\n",
                                size, QUORVEX_FUZZ_MALLOC_LIMIT_MB);
    if (n > 0) (void)!::write(STDERR_FILENO, line, std::size_t(n));
    std::abort();
}

}  // namespace

#ifdef QUORVEX_FUZZ_ASAN
// The sanitizer owns malloc; it calls this after each one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
// It takes both hooks or neither.
static const int installed = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, std::size_t size) { checkAllocation(size); }, [](const volatile void*) {});
#else
// Otherwise this program's malloc stands in front of the C library's for every library loaded.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) noexcept {
    checkAllocation(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) return __libc_calloc(count, size);  // fails as it should
    checkAllocation(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    checkAllocation(size);
    return __libc_realloc(p, size);
}
}
#endif

int main(int argc, char** argv) {
#ifdef QUORVEX_FUZZ_ASAN
    if (!installed) {
        std::fprintf(stderr, "the allocation limit could not be installed\n");
        return 1;
    }
#endif
    std::vector<std::filesystem::path> inputs;
    if (!fuzz::listInputs(argv + 1, argc - 1, inputs)) return 1;
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FOLDER_OR_FILE... (no input found)\n", argv[0]);
        return 1;
    }
    for (const auto& path : inputs) {
        fuzz::Input input;
        if (!fuzz::readInput(path.c_str(), input)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", path.filename().c_str(), input.size);
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(input.data.get(), input.size);
    }
    std::printf("%zu inputs ran\n", inputs.size());
    return 0;
}
