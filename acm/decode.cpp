#include "acm/bit_reader.h"
#include "acm/seek_index.h"
#include "acm/stream_state.h"
#include "acm/transform.h"
#include "acm/unpackers.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using acm_detail::get_bits;
using acm_detail::peek_window;

namespace {

using acm_detail::column_bits_bound;

// The block's columns go through a 64-bit window over in_buf wherever the bit reader would take
// whole 4-byte words from in_buf for all of a column: there the reader's state after the column
// follows from the bit position alone, and sync() rebuilds it. Near the end of in_buf, where the
// reader would read the input or take single bytes, the columns go request by request.

// The end, in bits from in_buf[0], up to which the reader takes only whole words from in_buf.
uint64_t word_end(const ACMStream *acm) {
    return 8 * (acm->in_pos + uint64_t{(acm->in_fill - acm->in_pos) & ~3u});
}

// The reader's state once it has taken the bits before pos (bits from in_buf[0]).
void sync(ACMStream *acm, uint64_t pos) {
    uint64_t end = 8 * uint64_t{acm->in_pos};
    if (pos > end) {
        const uint64_t words = (pos - end + 31) / 32;
        acm->in_pos += static_cast<uint32_t>(4 * words);
        end += 32 * words;
    }
    const unsigned held = static_cast<unsigned>(end - pos);
    const uint64_t w = held ? peek_window(acm->in_buf, pos) & ((uint64_t{1} << held) - 1) : 0;
    acm->bit_word = static_cast<uint32_t>(w);
    acm->bit_count = held;
}

// Reads and unpacks the next block into acm->block and runs the inverse transform. Returns 1,
// 0 when the input ends where a block or a column begins, or a negative code.
int decode_block(ACMStream *acm) {
    const int p = get_bits(acm, 4);
    if (p < 0) return p == ACM_ERR_UNEXPECTED_EOF ? 0 : p;
    const int s = get_bits(acm, 16);
    if (s < 0) return s == ACM_ERR_UNEXPECTED_EOF ? 0 : s;
    for (int level = 0; level <= p; ++level) acm->amp_steps[level] = static_cast<uint32_t>(s);
    acm->amp_power = static_cast<uint32_t>(p);
    acm->amp_written |= (2u << p) - 1;

    // A column that may read a level no block since the first has written depends on what the
    // stream held before its first block, which a checkpoint does not carry: from there on the
    // decode gives no checkpoints.
    const auto reaches_unwritten = [acm](int code) {
        const unsigned level = acm_detail::code_level(static_cast<uint32_t>(code)),
                       power = acm->amp_power;
        const uint32_t above = (1u << (level + 1)) - (2u << power);
        return level > power && (acm->amp_written & above) != above;
    };

    const uint64_t column_bits = 5 + column_bits_bound(acm->hdr.row_count);
    bool windowed = false;
    uint64_t pos = 0;
    for (unsigned j = 0; j < acm->hdr.col_count; ++j) {
        if (!windowed && acm->bit_count <= 8 * acm->in_pos &&
            8 * uint64_t{acm->in_pos} - acm->bit_count + column_bits <= word_end(acm)) {
            pos = 8 * uint64_t{acm->in_pos} - acm->bit_count;
            windowed = true;
        } else if (windowed && pos + column_bits > word_end(acm)) {
            sync(acm, pos);
            windowed = false;
        }
        if (windowed) {
            const int code = static_cast<int>(peek_window(acm->in_buf, pos) & 31);
            pos += 5;
            if (reaches_unwritten(code)) acm->clean = false;
            const int r = acm_detail::unpack_column_window(acm, code, j, &pos);
            if (r < 0) {
                sync(acm, pos);
                return r;
            }
            continue;
        }
        const int code = get_bits(acm, 5);
        if (code < 0) return code == ACM_ERR_UNEXPECTED_EOF ? 0 : code;
        if (reaches_unwritten(code)) acm->clean = false;
        const int r = acm_detail::unpack_column(acm, code, j);
        if (r < 0) return r;
    }
    if (windowed) sync(acm, pos);
    acm_detail::transform_block(acm->block, acm->carry, acm->hdr.col_shift, acm->hdr.row_count);
    return 1;
}

template <bool BigEndian, bool Signed>
void output(const int32_t *src, uint32_t n, unsigned shift, uint8_t *dst) {
    uint32_t i = 0;
#ifdef __SSE2__
    // Eight at a time: the low 16 bits of each, sign-extended so that the saturating pack keeps
    // them as they are; unsigned output flips bit 15, which is what adding 0x8000 does to them.
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m128i flip = _mm_set1_epi16(Signed ? 0 : static_cast<short>(0x8000));
    for (; i + 8 <= n; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 4));
        a = _mm_srai_epi32(_mm_slli_epi32(_mm_sra_epi32(a, count), 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(_mm_sra_epi32(b, count), 16), 16);
        __m128i v = _mm_xor_si128(_mm_packs_epi32(a, b), flip);
        if (BigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * i), v);
    }
#endif
    for (; i < n; ++i) {
        uint32_t x = static_cast<uint32_t>(src[i] >> shift);
        if (!Signed) x += 0x8000;
        const uint8_t lo = static_cast<uint8_t>(x);
        const uint8_t hi = static_cast<uint8_t>(x >> 8);
        dst[2 * i] = BigEndian ? hi : lo;
        dst[2 * i + 1] = BigEndian ? lo : hi;
    }
}

} // namespace

int acm_read(ACMStream *acm, void *buf, uint32_t size, int bigendian, int wordlen, int sgned) {
    if (wordlen != 2) return ACM_ERR_BADFMT;
    if (acm->values_done >= acm->value_total) return 0;
    if (!acm->block_ready) {
        acm->block_done = 0;
        // Only a decode with no failure since the first block gives checkpoints; past the end of
        // the input the reader's state is not one a checkpoint can bring back.
        if (acm->index && acm->clean && !acm->input_ended)
            acm->index->record(acm, acm->values_done / acm->block_values);
        const int r = decode_block(acm);
        if (r <= 0) {
            acm->clean = false;
            if (r < 0 && acm->first_error == 0) {
                acm->first_error = r;
                acm->first_error_frame = acm->values_done / acm->hdr.out_channels;
            }
            return r;
        }
        acm->block_ready = true;
    }

    uint32_t n = std::min(acm->block_values - acm->block_done, size / 2);
    n = std::min(n, acm->value_total - acm->values_done);
    if (acm->hdr.out_channels >= 2) n -= n % acm->hdr.out_channels;

    if (buf) {
        const int32_t *src = acm->block + acm->block_done;
        const unsigned shift = acm->hdr.col_shift;
        uint8_t *dst = static_cast<uint8_t *>(buf);
        if (bigendian) {
            if (sgned)
                output<true, true>(src, n, shift, dst);
            else
                output<true, false>(src, n, shift, dst);
        } else {
            if (sgned)
                output<false, true>(src, n, shift, dst);
            else
                output<false, false>(src, n, shift, dst);
        }
    }
    acm->values_done += n;
    acm->block_done += n;
    if (acm->block_done == acm->block_values) acm->block_ready = false;
    return static_cast<int>(2 * n);
}
