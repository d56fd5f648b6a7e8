#pragma once
// Counts the process's heap allocations in bench::g_allocations: every malloc, calloc, memalign,
// aligned_alloc, posix_memalign, valloc and pvalloc, and every realloc to a non-zero size, from any
// thread. Include it in exactly one file of a program, or build it into a library loaded with
// LD_PRELOAD to count those of a program that has no counter of its own (bench/window).

#include <atomic>
#include <cstddef>

namespace bench {
inline std::atomic<long long> g_allocations{0};
inline long long allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_ALLOCATION_COUNT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEX_ALLOCATION_COUNT_ASAN 1
#endif
#endif

#ifdef QUORVEX_ALLOCATION_COUNT_ASAN
// The sanitizer's allocator serves malloc and operator new alike and calls this hook for each
// block it hands out, from any thread.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
namespace bench {
inline void countAllocation(const volatile void*, std::size_t) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void ignoreFree(const volatile void*) {}
// Installed before main, while the program has one thread.
inline const int g_hooks = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
}  // namespace bench
#else
// The C library's own allocator, under the names glibc keeps for programs that replace malloc.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
// Growing, shrinking or moving a block may take a new one, so each counts; realloc(p, 0) frees.
void* realloc(void* p, std::size_t n) {
    if (n) bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1))) return 22;  // EINVAL
    void* p = memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* valloc(std::size_t n) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_valloc(n);
}
void* pvalloc(std::size_t n) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_pvalloc(n);
}
void free(void* p) { __libc_free(p); }
}
#endif
