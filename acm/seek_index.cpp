/*
 * Lets a decoder resume at a block boundary partway through a stream. Spacing and storage are
 * fixed in create; record then copies a decoding stream's state into the slot for its block, and
 * restore copies a slot back into a stream after rereading the input around it. A slot's state
 * byte goes from 0 through 1 to 2 and never back, so a filled slot stays constant until the last
 * reference is released.
 */
#include "acm/seek_index.h"

#include "acm/input.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace acm_detail {
namespace {

// A slot: the value position, the bit position (two words), the written levels, their steps,
// then the transform's history.
constexpr size_t kValues = 0, kBitLow = 1, kBitHigh = 2, kWritten = 3, kSteps = 4;
constexpr size_t kHistory = kSteps + 16;

// Checkpoints take at most 1/kPcmShare of the memory of the PCM their blocks give.
constexpr uint64_t kPcmShare = 128;

} // namespace

SeekIndex *SeekIndex::create(const ACMStream *acm) {
    // The length must also be nonzero because the spacing below divides by it.
    if (!acm_detail::input_seekable(acm) || (!acm->in_memory && !acm->io.read) ||
        acm->input_length == 0)
        return nullptr;
    const uint32_t channels = acm->hdr.out_channels;
    if (channels >= 2 && acm->block_values % channels != 0) return nullptr;

    const uint64_t block_values = acm->block_values;
    const uint64_t by_values = (uint64_t{acm->value_total} + block_values - 1) / block_values;
    // A block takes at least its power, step and column codes.
    const uint64_t by_input = uint64_t{acm->input_length} * 8 / (20 + 5 * acm->hdr.col_count) + 1;
    // The header's value count alone could claim far more blocks than the input can hold, so the
    // smaller bound sizes the slots.
    const uint64_t blocks = std::min(by_values, by_input);
    const size_t slot_words = kHistory + acm->carry_len;
    const uint64_t slot_bytes = 4 * uint64_t{slot_words} + 1;
    // Sparse enough for the share of the PCM, and never more in all than the input's own size.
    const uint64_t every =
        std::max({uint64_t{1}, (slot_bytes * kPcmShare + 2 * block_values - 1) / (2 * block_values),
                  (blocks * slot_bytes + acm->input_length - 1) / acm->input_length});
    // Block 0 needs no slot. With 2048 values a block and 274 words a slot, a slot takes 1097
    // bytes and the PCM share gives every = 35; 1000 blocks then get 999 / 35 = 28 slots, for
    // blocks 35 to 980.
    const uint64_t slots = (blocks - 1) / every;
    if (slots == 0) return nullptr;

    SeekIndex *index = new (std::nothrow) SeekIndex;
    if (!index) return nullptr;
    index->value_total_ = acm->value_total;
    index->input_length_ = acm->input_length;
    index->col_shift_ = acm->hdr.col_shift;
    index->row_count_ = acm->hdr.row_count;
    index->is_wavc_ = acm->is_wavc;
    index->block_values_ = acm->block_values;
    index->carry_len_ = acm->carry_len;
    index->every_ = static_cast<uint32_t>(every);
    index->slots_ = static_cast<uint32_t>(slots);
    index->slot_words_ = slot_words;
    index->state_.reset(new (std::nothrow) std::atomic<uint8_t>[slots]());
    // Left uninitialised: a slot's words are read only once its state is 2.
    index->words_.reset(new (std::nothrow) uint32_t[slots * slot_words]);
    if (!index->state_ || !index->words_) {
        index->release();
        return nullptr;
    }
    return index;
}

void SeekIndex::release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Compares the layout, not the bytes. The frame check is repeated because out_channels can differ
// between streams over one input.
bool SeekIndex::fits(const ACMStream *acm) const {
    const uint32_t channels = acm->hdr.out_channels;
    if (channels >= 2 && acm->block_values % channels != 0) return false;
    return acm->value_total == value_total_ && acm->input_length == input_length_ &&
           acm->hdr.col_shift == col_shift_ && acm->hdr.row_count == row_count_ &&
           acm->is_wavc == is_wavc_;
}

size_t SeekIndex::bytes() const {
    return sizeof *this + size_t{slots_} * (slot_words_ * 4 + 1);
}

// Relaxed loads are enough for a count that reads no slot words.
uint32_t SeekIndex::checkpoints() const {
    uint32_t ready = 0;
    for (uint32_t i = 0; i < slots_; ++i) ready += state_[i].load(std::memory_order_relaxed) == 2;
    return ready;
}

void SeekIndex::record(const ACMStream *acm, uint32_t block) {
    if (block == 0 || block % every_ != 0 || block / every_ > slots_) return;
    const uint32_t i = block / every_ - 1;
    uint8_t empty = 0;
    // The plain load cheaply skips slots already taken; the exchange picks one writer among
    // threads arriving together.
    if (state_[i].load(std::memory_order_relaxed) != 0 ||
        !state_[i].compare_exchange_strong(empty, 1, std::memory_order_acquire))
        return;
    uint32_t *w = slot(i);
    // Bits fetched but still unread in bit_word are subtracted: in_base 14, in_pos 8 and bit_count
    // 5 give 8 * 22 - 5 = 171.
    const uint64_t bit = 8 * (uint64_t{acm->in_base} + acm->in_pos) - acm->bit_count;
    w[kValues] = acm->values_done;
    w[kBitLow] = static_cast<uint32_t>(bit);
    w[kBitHigh] = static_cast<uint32_t>(bit >> 32);
    w[kWritten] = acm->amp_written;
    std::memcpy(w + kSteps, acm->amp_steps, sizeof acm->amp_steps);
    std::memcpy(w + kHistory, acm->carry, size_t{carry_len_} * 4);
    // Must come last, since it publishes the words written above.
    state_[i].store(2, std::memory_order_release);
}

bool SeekIndex::restore(ACMStream *acm, uint32_t after, uint32_t target, uint32_t grid) const {
    // Counts the checkpoints at or before target: with 2048 values a block and every_ = 35, target
    // 200000 lies in block 97, so the search starts at slot 1, block 70.
    const uint32_t last = target / block_values_ / every_;
    if (last == 0) return false;
    for (uint32_t i = std::min(last, slots_); i-- > 0;) {
        if (uint64_t{i + 1} * every_ * block_values_ <= after) return false;
        if (state_[i].load(std::memory_order_acquire) != 2) continue;
        const uint32_t *w = slot(i);
        const uint64_t bit = w[kBitLow] | uint64_t{w[kBitHigh]} << 32;

        // The reader takes the input in words of 4 bytes from `grid` on, in reads of in_cap bytes
        // each (as files and memory give them): the word it took last, and the read it came in.
        if (bit <= 8 * uint64_t{grid}) return false;
        // Rounds up to the end of the last word taken: bit 171 with grid 14 gives 14 + 4 * 2 = 22.
        const uint64_t next = grid + 4 * ((bit - 8 * uint64_t{grid} + 31) / 32);
        // The - 1 keeps a word that ends exactly on a read boundary in the read it came from.
        const uint64_t base = grid + (next - grid - 1) / acm->in_cap * acm->in_cap;
        if (base >= input_length_) return false;
        const uint32_t fill =
            static_cast<uint32_t>(std::min<uint64_t>(acm->in_cap, input_length_ - base));
        if (next - base > fill) return false;
        // The stream's own fields are assigned only after this succeeds.
        if (!reread_input(acm, static_cast<uint32_t>(base), fill)) return false;

        acm->in_base = static_cast<uint32_t>(base);
        acm->in_fill = fill;
        acm->in_pos = static_cast<uint32_t>(next - base);
        const unsigned held = static_cast<unsigned>(8 * next - bit);
        uint32_t word;
        std::memcpy(&word, acm->in_buf + acm->in_pos - 4, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
        // The unread bits are the word's top ones, so 5 held means a shift by 27; with none held
        // the shift would be 32, which is undefined.
        acm->bit_word = held ? word >> (32 - held) : 0;
        acm->bit_count = held;
        acm->input_ended = false;
        acm->values_done = w[kValues];
        acm->block_done = 0;
        acm->block_ready = false;
        acm->amp_written = w[kWritten];
        for (unsigned level = 0; level < 16; ++level)
            if (w[kWritten] >> level & 1) acm->amp_steps[level] = w[kSteps + level];
        std::memcpy(acm->carry, w + kHistory, size_t{carry_len_} * 4);
        // acm_seek_pcm tries checkpoints ahead only while this is set.
        acm->clean = true;
        return true;
    }
    return false;
}

} // namespace acm_detail
