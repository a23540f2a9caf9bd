/*
 * Counts the live heap bytes of the process and their peak. In AddressSanitizer and
 * ThreadSanitizer builds, hooks report the blocks; otherwise the allocation functions defined here
 * take the place of glibc's and forward to its __libc_ names. Both ways end in added and removed,
 * which update the two atomics that heapInUse and HeapPeak read.
 */
#include "tests/support/heap/heap_counter.h"

#include <atomic>
#include <cstddef>

namespace {

// Both counters are initialised at compile time, so they are ready for allocations made before any
// constructor runs.
std::atomic<int64_t> gInUse{0};
std::atomic<int64_t> gPeak{0};

void added(size_t bytes) {
    // fetch_add returns the value before the addition; adding bytes again gives the total this
    // call produced, whatever other threads do meanwhile.
    const int64_t now = gInUse.fetch_add(static_cast<int64_t>(bytes)) + static_cast<int64_t>(bytes);
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into peak, so the loop ends once another thread has
    // stored a peak at least as high as now.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {}
}

void removed(size_t bytes) {
    gInUse.fetch_sub(static_cast<int64_t>(bytes));
}

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKALD_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// This test has its own #if because a compiler without __has_feature could not parse the call in
// the #elif above.
#define SKALD_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef SKALD_SANITIZER_ALLOCATOR

// The sanitizers own malloc; they call these for every block instead. Declared here: GCC installs
// no header for them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, size_t),
                                              void (*onFree)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *pointer);
}

namespace {

void onMalloc(const volatile void *, size_t size) {
    added(size);
}

void onFree(const volatile void *pointer) {
    if (pointer) removed(__sanitizer_get_allocated_size(pointer));
}

// The variable exists for its initialiser, which installs the hooks during static initialisation.
[[maybe_unused]] const int gHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

} // namespace

#else

// glibc supports replacing malloc; its own functions stay reachable under these names.
#include <cerrno>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
void __libc_free(void *pointer);
}

namespace {

// Counts the block's usable size, which can exceed the request. free asks for the same figure, so
// each block takes off what it added.
void *counted(void *pointer) {
    if (pointer) added(malloc_usable_size(pointer));
    return pointer;
}

} // namespace

extern "C" {
void *malloc(size_t size) {
    return counted(__libc_malloc(size));
}
void *calloc(size_t count, size_t size) {
    return counted(__libc_calloc(count, size));
}
void *realloc(void *pointer, size_t size) {
    // The old size must be read first, since pointer may no longer be valid after the call.
    const size_t before = pointer ? malloc_usable_size(pointer) : 0;
    void *moved = __libc_realloc(pointer, size);
    // A failed realloc keeps the old block; realloc(p, 0) frees it.
    if (!moved && size != 0) return nullptr;
    // Taking the old size off before adding the new one keeps the peak from counting both. After
    // realloc(p, 0) moved is null and nothing is added.
    removed(before);
    return counted(moved);
}
void *reallocarray(void *pointer, size_t count, size_t size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    // realloc above does the counting; counting here too would enter the block twice.
    return realloc(pointer, bytes);
}
void free(void *pointer) {
    if (pointer) removed(malloc_usable_size(pointer));
    __libc_free(pointer);
}
void *memalign(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}
void *aligned_alloc(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void **out, size_t alignment, size_t size) {
    // A power of two shares no bit with the number below it: 24 passes the first test on a 64-bit
    // system, but 24 & 23 is 16, so it is refused.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void *pointer = counted(__libc_memalign(alignment, size));
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}
void *valloc(size_t size) {
    return counted(__libc_valloc(size));
}
void *pvalloc(size_t size) {
    return counted(__libc_pvalloc(size));
}
}

#endif

namespace support {

int64_t heapInUse() {
    return gInUse.load();
}

// Lowers the shared peak to the current level, which also restarts it for any HeapPeak still in
// use, so measurements should not overlap. Starting at 1000 bytes, rising to 1500 and falling to
// 1200, above() gives 500.
HeapPeak::HeapPeak() : _start(gInUse.load()) {
    gPeak.store(_start);
}

int64_t HeapPeak::above() const {
    return gPeak.load() - _start;
}

} // namespace support
