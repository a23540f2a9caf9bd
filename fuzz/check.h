#pragma once

// What the fuzz targets share: a check that stops the run like a crash, so libFuzzer keeps the
// input, and a small deterministic generator for the sizes and positions a target tries.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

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
