#pragma once

// The bit reader every decoding step takes its bits from: least significant bit of each byte
// first, held in a 32-bit word that is refilled four bytes at a time.

#include "acm/stream_state.h"

#include <bit>
#include <cstring>

namespace acm_detail {

// Bytes allocated past in_cap behind each input buffer: the window reader loads 8 bytes at any
// position below in_cap.
constexpr uint32_t kInputSlack = 8;

// The window reader's load: the bits of buf from bit position pos on (counted from buf[0]), the
// first of them lowest; at least 57 are valid.
inline uint64_t peek_window(const uint8_t *buf, uint64_t pos) {
    uint64_t w;
    std::memcpy(&w, buf + (pos >> 3), sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w >> (pos & 7);
}

// Slow path: refills the held word from the input buffer, reading the input when it runs dry.
// Returns the n-bit value, ACM_ERR_READ, or ACM_ERR_UNEXPECTED_EOF when fewer bits remain.
int get_bits_reload(ACMStream *acm, unsigned n);

// Takes the next n bits (1 to 24); the first bit becomes the lowest. Returns the value (never
// negative) or a negative error code.
inline int get_bits(ACMStream *acm, unsigned n) {
    if (acm->bit_count >= n) {
        const uint32_t v = acm->bit_word & ((1u << n) - 1);
        acm->bit_word >>= n;
        acm->bit_count -= n;
        return static_cast<int>(v);
    }
    return get_bits_reload(acm, n);
}

// The same reader with the held bits copied into locals for the length of a tight loop, so that
// writes through other pointers (the block) do not force them back to memory between requests.
// They are written back for the slow path and when the cursor goes.
class BitCursor {
public:
    explicit BitCursor(ACMStream *acm) : acm_(acm), word_(acm->bit_word), count_(acm->bit_count) {}
    ~BitCursor() { store(); }
    BitCursor(const BitCursor &) = delete;
    BitCursor &operator=(const BitCursor &) = delete;

    int get(unsigned n) {
        if (count_ >= n) {
            const uint32_t v = word_ & ((1u << n) - 1);
            word_ >>= n;
            count_ -= n;
            return static_cast<int>(v);
        }
        store();
        const int r = get_bits_reload(acm_, n);
        word_ = acm_->bit_word;
        count_ = acm_->bit_count;
        return r;
    }

private:
    void store() {
        acm_->bit_word = word_;
        acm_->bit_count = count_;
    }

    ACMStream *acm_;
    uint32_t word_;
    uint32_t count_;
};

} // namespace acm_detail
