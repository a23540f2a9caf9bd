#pragma once

// A measuring stick for bench_acm_decode, not a decoder of the program: the ACM decoder as the
// format's description puts it, written plainly and without tricks. Bit requests through a 32-bit
// word with the inline fast path, an amplitude table of 65536 entries, the unpackers reading row
// by row, bit by bit where the format reads one bit, the filter as the reference decoder runs it
// (juggle column by column), one output loop. It stops at the first failure. The program decodes
// with acm/; the tests' bit-exact oracle is tests/support/reference_acm.

#include "acm/acm.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

class StraightforwardACM {
public:
    // Over bytes in memory, which it reads in place, 64 KiB at a time as a read would hand them
    // out; null when the header is not an ACM one.
    static std::unique_ptr<StraightforwardACM> open(const uint8_t *bytes, size_t size);

    // As acm_read_loop into signed little-endian samples: bytes delivered, 0 at the end, or a
    // negative code.
    int readLoop(uint8_t *buf, uint32_t size);

    uint32_t colShift() const { return colShift_; }

private:
    StraightforwardACM() = default;

    // Bit requests; a failed one leaves its code in error_ and gives 0.
    uint32_t bitsReload(unsigned n);
    uint32_t bits(unsigned n) {
        if (bitCount_ >= n) {
            const uint32_t v = bitWord_ & ((1u << n) - 1);
            bitWord_ >>= n;
            bitCount_ -= n;
            return v;
        }
        return bitsReload(n);
    }
    bool readHeader();
    int read(uint8_t *buf, uint32_t size);
    int decodeBlock();
    void set(unsigned row, unsigned col, int32_t index) {
        block_[col + (row << colShift_)] = ampZero_[index];
    }

    void linear(unsigned width, unsigned col);
    template <bool PairZero, class Tail> void prefixed(unsigned col, Tail tail);
    void grouped(unsigned col, unsigned fieldBits, unsigned group, const uint32_t *table,
                 unsigned size, int32_t offset);

    const uint8_t *input_ = nullptr;
    size_t inputSize_ = 0, inBase_ = 0;
    const uint8_t *inBuf_ = nullptr;
    uint32_t inFill_ = 0, inPos_ = 0, bitCount_ = 0, bitWord_ = 0;
    bool inputEnded_ = false;
    int error_ = 0;

    uint32_t channels_ = 0, colShift_ = 0, cols_ = 0, rows_ = 0, valueTotal_ = 0;
    std::vector<int32_t> block_, carry_, ampTable_;
    int32_t *ampZero_ = nullptr;
    bool blockReady_ = false;
    uint32_t valuesDone_ = 0, blockDone_ = 0;
};

} // namespace bench
