#pragma once

// The encoder's blocks: their layout, how one is packed and written, and the lossy ones made
// twice. The open loop counts each block's bits at every step of the rate plan's ladder, from
// coefficients analysed as though the blocks before had been kept exactly; the closed loop makes
// each block from the decoder's own state after the blocks written before it, and runs it through
// the decoder's transform before it is written.

#include "acm/bit_writer.h"
#include "acm/encoder.h"
#include "acm/encoder_rate.h"
#include "acm/encoder_window.h"
#include "acm/packers.h"

#include <cstdint>
#include <vector>

namespace acm_detail {

struct Layout {
    unsigned colShift;
    unsigned rows;
    unsigned cols;
    uint32_t blockValues;

    Layout(unsigned colShift, unsigned rows)
        : colShift(colShift), rows(rows), cols(1u << colShift), blockValues(rows << colShift) {}

    // The values the decoder starts from a zero state for: the first block's start cannot be loud.
    uint32_t fadeValues() const { return colShift ? 2 * cols : 0; }
};

// Amplitude power and step, and a code per column.
constexpr uint32_t kBlockHeaderBits = 4 + 16;
constexpr uint32_t kColumnCodeBits = 5;

// One block's indices packed: the amplitude power (the smallest whose table range -2^p ..
// 2^p - 1 holds the indices) and a code per column.
struct PackedBlock {
    uint32_t p = 0;
    BlockPacking packing;
    uint64_t bits = 0;
};

void pack_block(const int32_t *indices, const Layout &layout, PackedBlock &out);
void write_block(BitWriter &out, const int32_t *indices, uint32_t step, const Layout &layout,
                 const PackedBlock &packed, std::array<uint64_t, 32> &codes);

class OpenLoop {
public:
    explicit OpenLoop(const Layout &layout);

    // The bits of the block from value start on, at each step of the ladder.
    void count(const SampleWindow &samples, uint64_t start, RatePlan::Bits &bits);

private:
    Layout _layout;
    unsigned _totalRows;
    std::vector<double> _work, _carry;
    std::vector<double> _low, _high; // each column's smallest and largest coefficient
    std::vector<int32_t> _column;
};

class ClosedLoop {
public:
    ClosedLoop(const Layout &layout, uint64_t valueTotal);

    // Makes block b at the mean step. A block is held back until the next one is made: the start
    // of a block follows mostly from the one before, so when the next one cannot keep within 16
    // bits, the held one is made again, finer, until it can, or the held one cannot get finer or
    // has been made finer kMaxNotches times. The held block is written then.
    void add(const SampleWindow &samples, uint32_t b, double step, BitWriter &out,
             ACMEncoded &result);
    // Writes the held block.
    void finish(BitWriter &out, ACMEncoded &result);
    // The held block's bits.
    uint64_t heldBits();

private:
    // One block as the closed loop made it: its indices, step (and the finest one its
    // coefficients allow), targets' margin and fade, the decoder's state after it, whether its
    // values kept within 16 bits (and how far they went past), their squared error against the
    // input (from value fadeValues on, and in all), and the largest error from value fadeValues
    // on.
    struct Block {
        std::vector<int32_t> indices, values, carry;
        uint32_t step = 0, finest = 1;
        double margin = 0;
        bool fade = false;
        unsigned notches = 0; // the margin's, in this make
        bool fits = false;
        int32_t overshoot = 0;
        double error = 0, errorPast = 0;
        uint32_t maxError = 0;
    };

    void encodeFirst(const SampleWindow &samples, uint32_t b, uint32_t step,
                     const std::vector<int32_t> &carry, Block &out);
    void encodeBlock(const SampleWindow &samples, uint32_t b, const std::vector<int32_t> &carry,
                     uint32_t step, double margin, bool fade, Block &out);
    static bool finer(Block &block);
    static bool finerForTheNext(Block &block);
    void emit(const Block &block, BitWriter &out, ACMEncoded &result);

    Layout _layout;
    uint64_t _valueTotal;
    unsigned _totalRows;
    std::vector<double> _work, _state;
    std::vector<int32_t> _indices;
    PackedBlock _packed;
    Block _held, _next, _faded;
    bool _holding = false;
    uint32_t _retries = 0;           // analyses made again since the last block was written
    std::vector<int32_t> _heldCarry; // the state the held block starts from
};

// A block whose values leave 16 bits is made again a notch finer: its margin pulled in by what
// they went past for the first kExactNotches, then at least doubling (from 8 or more to the
// widest, 12), then its step halved down to its finest (from 65535, 16). A held block is made
// finer for the next one at most as often (its step halved, then its margin doubled: 31).
constexpr unsigned kExactNotches = 8;
constexpr unsigned kMaxNotches = kExactNotches + 12 + 16;
// The most analyses made again while a block is added: its own notches (the first block's twice,
// faded and not), and for each notch of the held one for it, both made again with their notches.
constexpr uint32_t kMaxRetriesPerBlock = 2 * kMaxNotches + kMaxNotches * 2 * (1 + kMaxNotches);

// A mean step between two whole ones is met by giving the blocks the one or the other.
uint32_t block_step(double mean, uint32_t block);

} // namespace acm_detail
