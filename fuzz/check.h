#pragma once

// What the fuzz targets share: a check that stops the run like a crash, so libFuzzer keeps the
// input, a bound on the heap one input may cost, and a small deterministic generator for the
// sizes and positions a target tries.

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <unistd.h>

namespace fuzz {

inline void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

namespace heap {

inline std::atomic<int64_t> live{0};
inline std::atomic<int64_t> limit{std::numeric_limits<int64_t>::max()};

// Called by the sanitizer for every block; the first one past the limit stops the run there,
// with the stack that asked for it. Nothing here may allocate.
inline void onMalloc(const volatile void *, size_t size) {
    const int64_t now = live.fetch_add(int64_t(size)) + int64_t(size);
    if (now <= limit.load(std::memory_order_relaxed)) return;
    limit.store(std::numeric_limits<int64_t>::max());
    static const char message[] = "fuzz check failed: the input costs more heap than its bound\n";
    [[maybe_unused]] const ssize_t written = ::write(2, message, sizeof message - 1);
    __sanitizer_print_stack_trace();
    std::abort();
}

inline void onFree(const volatile void *p) {
    if (p) live.fetch_sub(int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(p))));
}

inline const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

} // namespace heap

// The most an ACM stream's decoder holds for its block (4M values and their indices), which a
// header of a few bytes may ask for: a fixed part of a bound for each stream a target has open.
constexpr uint64_t kAcmStreamBytes = 26ull << 20;

// The most libvorbis holds to decode one stream, which its first header of 30 bytes may ask for:
// 255 channels of 8192-sample blocks take about 10.3 MB.
constexpr uint64_t kVorbisStreamBytes = 16ull << 20;

// While alive, the heap held at once may grow by at most perByte bytes for each byte of an input
// of size bytes, plus fixed bytes: no reader may allocate for what a header claims rather than for
// what the input carries. One at a time, made first thing for each input.
class HeapBound {
public:
    HeapBound(size_t size, uint64_t perByte, uint64_t fixed) {
        require(heap::installed != 0, "the heap hooks are not installed");
        heap::limit.store(heap::live.load() + int64_t(perByte * size + fixed));
    }
    ~HeapBound() { heap::limit.store(std::numeric_limits<int64_t>::max()); }
    HeapBound(const HeapBound &) = delete;
    HeapBound &operator=(const HeapBound &) = delete;
};

struct Rng {
    uint32_t s;
    uint32_t next() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
};

// A read size of bytes: tiny ones (partial frames), small, odd and whole buffers.
inline uint32_t readSize(Rng &rng) {
    switch (rng.next() % 4) {
    case 0:
        return rng.next() % 9;
    case 1:
        return rng.next() % 64;
    case 2:
        return rng.next() % 5000;
    default:
        return 4096 * (1 + rng.next() % 16);
    }
}

// Strict UTF-8 written here from the standard, so the readers' own check is not its own oracle:
// no overlong forms, no surrogates, nothing past U+10FFFF.
inline bool validUTF8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xe0) == 0xc0) {
            n = 1, cp = b & 0x1f;
        } else if ((b & 0xf0) == 0xe0) {
            n = 2, cp = b & 0x0f;
        } else if ((b & 0xf8) == 0xf0) {
            n = 3, cp = b & 0x07;
        } else {
            return false;
        }
        if (s.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xc0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3f);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

} // namespace fuzz
