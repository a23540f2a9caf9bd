#include "acm/bit_reader.h"
#include "acm/input.h"
#include "acm/seek_index.h"
#include "acm/stream_state.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

// The first byte of the packed block data.
constexpr int kPlainDataStart = 14;
constexpr int kWavcDataStart = 42;

// Decodes and discards at most this many values per call while skipping forward.
constexpr uint32_t kSkipValues = 2048;

} // namespace

int acm_seek_pcm(ACMStream *acm, uint32_t frame) {
    const uint32_t target = frame * acm->hdr.out_channels;
    if (target < acm->values_done) {
        // Back to the first block, or to the checkpoint nearest the target, which is where
        // decoding from the first block would have brought the stream.
        if (!acm_detail::input_seekable(acm)) return ACM_ERR_NOT_SEEKABLE;
        const int start = acm->is_wavc ? kWavcDataStart : kPlainDataStart;
        if (!acm->index || !acm->index->restore(acm, 0, target, static_cast<uint32_t>(start))) {
            if (acm_detail::seek_input(acm, static_cast<uint32_t>(start)) < 0)
                return ACM_ERR_NOT_SEEKABLE;
            acm->values_done = 0;
            acm->block_done = 0;
            acm->bit_count = 0;
            acm->bit_word = 0;
            acm->in_fill = 0;
            acm->in_pos = 0;
            acm->block_ready = false;
            acm->input_ended = false;
            acm->in_base = static_cast<uint32_t>(start);
            std::fill_n(acm->carry, acm->carry_len, 0);
            acm->amp_written = 0;
            acm->clean = true;
        }
        acm->read_origin = static_cast<uint32_t>(start);
    } else if (acm->index && acm->clean) {
        // Ahead by more than a block: a checkpoint on the way saves decoding up to it.
        acm->index->restore(acm, acm->values_done + acm->block_values, target, acm->read_origin);
    }
    while (acm->values_done < target) {
        const uint32_t left = target - acm->values_done;
        const uint32_t size = 2 * std::min(left, kSkipValues);
        if (acm_read(acm, nullptr, size, 0, 2, 1) <= 0) break;
    }
    return static_cast<int>(acm->values_done / acm->hdr.out_channels);
}

int acm_read_loop(ACMStream *acm, void *buf, uint32_t size, int bigendian, int wordlen, int sgned) {
    uint8_t *dst = static_cast<uint8_t *>(buf);
    // The byte count is returned as an int.
    size = std::min<uint32_t>(size, INT_MAX - 1);
    int total = 0;
    while (size > 0) {
        const int r = acm_read(acm, dst, size, bigendian, wordlen, sgned);
        if (r <= 0) return total == 0 && r < 0 ? r : total;
        total += r;
        size -= static_cast<uint32_t>(r);
        if (dst) dst += r;
    }
    return total;
}

int acm_share_index(ACMStream *owner, ACMStream *publisher) {
    if (!owner->index || !owner->index->fits(publisher)) return ACM_ERR_OTHER;
    if (publisher->index == owner->index) return ACM_OK;
    // The publisher reads checkpoints back into its own spare buffer.
    if (!publisher->in_spare) {
        publisher->in_spare =
            new (std::nothrow) uint8_t[publisher->in_cap + acm_detail::kInputSlack]();
        if (!publisher->in_spare) return ACM_ERR_OTHER;
    }
    owner->index->retain();
    if (publisher->index) publisher->index->release();
    publisher->index = owner->index;
    return ACM_OK;
}

size_t acm_index_size(ACMStream *acm) {
    return acm->index ? acm->index->bytes() : 0;
}

uint32_t acm_index_checkpoints(ACMStream *acm) {
    return acm->index ? acm->index->checkpoints() : 0;
}

uint32_t acm_pcm_tell(ACMStream *acm) {
    return acm->values_done / acm->hdr.out_channels;
}

uint32_t acm_raw_tell(ACMStream *acm) {
    return acm->in_base + acm->in_pos;
}
