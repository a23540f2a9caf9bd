#include "acm/amplitudes.h"
#include "acm/bit_reader.h"
#include "acm/seek_index.h"
#include "acm/stream_state.h"
#include "acm/transform.h"
#include "acm/unpackers.h"

#include <algorithm>
#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using acm_detail::get_bits;
using acm_detail::peek_window;

namespace {

// The block goes through a 64-bit window over in_buf wherever the bit reader would take whole
// 4-byte words from in_buf for all of a field or a column: there the reader's state after it
// follows from the bit position alone, and sync() rebuilds it. Near the end of in_buf, where the
// reader would read the input or take single bytes, it goes request by request.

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

// Where the bit reader stands, in bits from in_buf[0], if the bits it holds came from in_buf
// just before in_pos (after a refill they may still come from the buffer before).
bool window_position(const ACMStream *acm, uint64_t *pos) {
    if (acm->bit_count > 8 * acm->in_pos) return false;
    *pos = 8 * uint64_t{acm->in_pos} - acm->bit_count;
    return true;
}

// The column codes whose indices reach past a block's power, one bit per code, by power.
constexpr std::array<uint32_t, 16> beyond_power_codes = [] {
    std::array<uint32_t, 16> masks{};
    for (unsigned power = 0; power < masks.size(); ++power)
        for (uint32_t code = 0; code < 32; ++code)
            if (acm_detail::code_level(code) > power) masks[power] |= 1u << code;
    return masks;
}();

// A column whose indices reach past the block's power takes its values from the levels. If it
// may read a level no block since the first has written, it depends on what the stream held
// before its first block, which a checkpoint does not carry: from there on the decode gives no
// checkpoints.
void note_beyond_power(ACMStream *acm, uint32_t codes) {
    const unsigned power = acm->amp_power;
    for (uint32_t code = 0; code < 32; ++code) {
        if (!(codes >> code & 1)) continue;
        const unsigned level = acm_detail::code_level(code);
        const uint32_t above = (1u << (level + 1)) - (2u << power);
        if ((acm->amp_written & above) != above) acm->clean = false;
    }
}

// Reads and unpacks the next block into acm->block and runs the inverse transform. Returns 1,
// 0 when the input ends where a block or a column begins, or a negative code.
int decode_block(ACMStream *acm) {
    // Through the window: the bit position, or none while the reader holds bits from an earlier
    // buffer or goes request by request.
    uint64_t pos;
    bool windowed = window_position(acm, &pos) && pos + 20 <= word_end(acm);
    int p, s;
    if (windowed) {
        const uint64_t w = peek_window(acm->in_buf, pos);
        p = static_cast<int>(w & 15);
        s = static_cast<int>((w >> 4) & 0xffff);
        pos += 20;
    } else {
        p = get_bits(acm, 4);
        if (p < 0) return p == ACM_ERR_UNEXPECTED_EOF ? 0 : p;
        s = get_bits(acm, 16);
        if (s < 0) return s == ACM_ERR_UNEXPECTED_EOF ? 0 : s;
    }
    const unsigned power = static_cast<unsigned>(p);
    for (unsigned level = 0; level <= power; ++level)
        acm->amp_steps[level] = static_cast<uint32_t>(s);
    acm->amp_power = power;
    acm->amp_written |= (2u << power) - 1;

    // Columns through the window as far as they lie within the whole words, then one request by
    // request, and so on.
    uint32_t codes = 0;
    for (unsigned j = 0; j < acm->hdr.col_count; ++j) {
        unsigned row = 0;
        if (windowed || window_position(acm, &pos)) {
            const int r = acm_detail::unpack_window(acm, j, &pos, word_end(acm), &codes, &row);
            sync(acm, pos);
            windowed = false;
            if (r < 0) return r;
            j = static_cast<unsigned>(r);
            if (j == acm->hdr.col_count) break;
        }
        if (row == 0) {
            const int code = get_bits(acm, 5);
            if (code < 0) return code == ACM_ERR_UNEXPECTED_EOF ? 0 : code;
            acm->codes[j] = static_cast<uint8_t>(code);
            codes |= 1u << code;
        }
        const int r = acm_detail::unpack_column(acm, acm->codes[j],
                                                acm->indices + size_t{j} * acm->hdr.row_count, row);
        if (r < 0) return r;
    }

    acm->beyond_codes = codes & beyond_power_codes[power];
    if (acm->beyond_codes) note_beyond_power(acm, acm->beyond_codes);
    // A block of one column has no transform: unless it reaches past its power, its values are
    // read out straight from its indices.
    if (acm->hdr.col_shift == 0 && !acm->beyond_codes) return 1;
    acm_detail::scale_indices(acm->indices, acm->hdr.col_shift, acm->hdr.row_count,
                              static_cast<uint32_t>(s), acm->block);
    if (acm->beyond_codes) acm_detail::level_columns(acm, acm->beyond_codes, acm->block);
    acm_detail::transform_block(acm->block, acm->carry, acm->hdr.col_shift, acm->hdr.row_count);
    return 1;
}

// Samples as bytes: unsigned output adds 0x8000 (flips bit 15); the high byte first or last.
template <bool BigEndian, bool Signed> struct Bytes {
    static void put(uint16_t x, uint8_t *dst) {
        if (!Signed) x ^= 0x8000;
        dst[BigEndian ? 1 : 0] = static_cast<uint8_t>(x);
        dst[BigEndian ? 0 : 1] = static_cast<uint8_t>(x >> 8);
    }
#ifdef __SSE2__
    static void put(__m128i v, uint8_t *dst) {
        if (!Signed) v = _mm_xor_si128(v, _mm_set1_epi16(static_cast<short>(0x8000)));
        if (BigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
    }
#endif
};

// The values' samples: the low 16 bits of v >> shift.
template <class Out>
void output_values(const int32_t *src, uint32_t n, unsigned shift, uint8_t *dst) {
    uint32_t i = 0;
#ifdef __SSE2__
    // Bits shift to shift + 15 of each value moved to the top half and brought back
    // sign-extended, so that the saturating pack keeps them as they are.
    const __m128i up = _mm_cvtsi32_si128(static_cast<int>(16 - shift));
    const auto eight = [&](uint32_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + at + 4));
        Out::put(_mm_packs_epi32(_mm_srai_epi32(_mm_sll_epi32(a, up), 16),
                                 _mm_srai_epi32(_mm_sll_epi32(b, up), 16)),
                 dst + 2 * at);
    };
    for (; i + 16 <= n; i += 16) {
        eight(i);
        eight(i + 8);
    }
    if (i + 8 <= n) {
        eight(i);
        i += 8;
    }
#endif
    for (; i < n; ++i) Out::put(static_cast<uint16_t>(src[i] >> shift), dst + 2 * i);
}

// The samples of a block of one column from its indices: the low 16 bits of k * step.
template <class Out>
void output_indices(const int16_t *src, uint32_t n, uint32_t step, uint8_t *dst) {
    uint32_t i = 0;
#ifdef __SSE2__
    const __m128i s = _mm_set1_epi16(static_cast<short>(step));
    for (; i + 8 <= n; i += 8)
        Out::put(_mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)), s),
                 dst + 2 * i);
#endif
    for (; i < n; ++i)
        Out::put(static_cast<uint16_t>(static_cast<uint32_t>(src[i]) * step), dst + 2 * i);
}

template <class Out> void output(const ACMStream *acm, uint32_t n, uint8_t *dst) {
    if (acm->hdr.col_shift == 0 && !acm->beyond_codes)
        output_indices<Out>(acm->indices + acm->block_done, n, acm->amp_steps[0], dst);
    else
        output_values<Out>(acm->block + acm->block_done, n, acm->hdr.col_shift, dst);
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
    // Whole frames; stereo without a division.
    if (acm->hdr.out_channels == 2)
        n &= ~1u;
    else if (acm->hdr.out_channels > 2)
        n -= n % acm->hdr.out_channels;

    if (buf) {
        uint8_t *dst = static_cast<uint8_t *>(buf);
        if (bigendian) {
            if (sgned)
                output<Bytes<true, true>>(acm, n, dst);
            else
                output<Bytes<true, false>>(acm, n, dst);
        } else {
            if (sgned)
                output<Bytes<false, true>>(acm, n, dst);
            else
                output<Bytes<false, false>>(acm, n, dst);
        }
    }
    acm->values_done += n;
    acm->block_done += n;
    if (acm->block_done == acm->block_values) acm->block_ready = false;
    return static_cast<int>(2 * n);
}
