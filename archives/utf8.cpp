/*
 * Checks one sequence at a time: the first byte sets how many bytes follow and narrows the second,
 * which is enough to exclude overlong forms, surrogates and values past the Unicode range.
 */
#include "archives/utf8.h"

#include <cstdint>

bool isValidUTF8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint8_t lo = 0x80, hi = 0xbf; // allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            // E0 80 80 would be an overlong zero; ED A0 80, excluded next, would be the surrogate
            // U+D800.
            if (c == 0xe0) lo = 0xa0;
            if (c == 0xed) hi = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            if (c == 0xf0) lo = 0x90;
            if (c == 0xf4) hi = 0x8f;
        } else {
            return false;
        }
        // Cut off at the end; i < n keeps the subtraction from wrapping.
        if (n - i - 1 < extra) return false;
        const auto second = static_cast<uint8_t>(bytes[i + 1]);
        if (second < lo || second > hi) return false;
        for (size_t k = 2; k <= extra; ++k) {
            const auto b = static_cast<uint8_t>(bytes[i + k]);
            if (b < 0x80 || b > 0xbf) return false;
        }
        i += extra + 1;
    }
    return true;
}
