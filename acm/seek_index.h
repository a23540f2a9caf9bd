#pragma once

// The seek index: checkpoints at block boundaries of a decode from the first block, holding all
// that the next block reads (the bit position, the steps of the amplitude levels that blocks since
// the first have written, the transform's history), so that a seek starts from the nearest one
// instead of the first block. Levels no block had written yet keep what the seeking stream holds,
// as they would after a rewind.
//
// The slots are laid out when the stream opens (no allocation while decoding) and shared by the
// streams over the same bytes (acm_share_index): any of them records a slot it reaches, claiming
// it with a compare-and-swap and marking it ready with a release store; a slot is read only once
// an acquire load has seen it ready. So streams on different threads record and seek without
// locks, and a reader never waits.

#include "acm/stream_state.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace acm_detail {

class SeekIndex {
public:
    // An index for the stream's layout, or null when it cannot have one: no seek operation or no
    // input length, or a block that does not hold whole frames (reading stops inside the first).
    static SeekIndex *create(const ACMStream *acm);

    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release();

    bool fits(const ACMStream *acm) const;
    size_t bytes() const;
    uint32_t checkpoints() const;

    // Records the state of a stream that stands at the start of block `block` after decoding
    // every block before it without a failure, if that block has a slot and nobody has filled it.
    void record(const ACMStream *acm, uint32_t block);

    // Moves the stream to the latest recorded checkpoint after value `after` and at or before
    // `target`, reading its input buffer as the reader would have read it since `grid` (the
    // offset at which its reads began). False, with the stream as it was, when there is none or
    // the input does not read back the same.
    bool restore(ACMStream *acm, uint32_t after, uint32_t target, uint32_t grid) const;

private:
    SeekIndex() = default;
    uint32_t *slot(uint32_t i) const { return words_.get() + size_t{i} * slot_words_; }

    std::atomic<uint32_t> refs_{1};
    // The layout the slots are for.
    uint32_t value_total_ = 0, input_length_ = 0, col_shift_ = 0, row_count_ = 0;
    bool is_wavc_ = false;
    uint32_t block_values_ = 0, carry_len_ = 0;
    // Slot i holds the start of block (i + 1) * every_.
    uint32_t every_ = 0, slots_ = 0;
    size_t slot_words_ = 0;
    std::unique_ptr<std::atomic<uint8_t>[]> state_; // 0 empty, 1 being written, 2 ready
    std::unique_ptr<uint32_t[]> words_;
};

} // namespace acm_detail
