#include "acm/amplitudes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace acm_detail {
namespace {

// Rows [first, rows) one value at a time.
void scale_rows(const int16_t *indices, uint32_t col_shift, size_t first, size_t rows,
                uint32_t step, int32_t *block) {
    const size_t cols = size_t{1} << col_shift;
    for (size_t r = first; r < rows; ++r)
        for (size_t j = 0; j < cols; ++j)
            block[(r << col_shift) + j] =
                static_cast<int32_t>(static_cast<uint32_t>(indices[j * rows + r]) * step);
}

#ifdef __SSE2__

inline __m128i load(const int16_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Eight indices times the step, into out[0..7]. The products are exact in 32 bits; their low and
// high halves come from 16-bit multiplies, which read a step from 32768 on as step - 65536, so
// the high half then lacks the index once.
template <bool HighStep> inline void store_products(__m128i k, __m128i step16, int32_t *out) {
    const __m128i lo = _mm_mullo_epi16(k, step16);
    __m128i hi = _mm_mulhi_epi16(k, step16);
    if (HighStep) hi = _mm_add_epi16(hi, k);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_unpackhi_epi16(lo, hi));
}

// Rows [0, done) of a block of `rows` rows: columns of eight rows turned into rows of the block,
// done a multiple of 8. A block of one column, or of one row (done 1, eight columns or more), is
// its indices in order.
template <bool HighStep>
void scale_groups(const int16_t *ind, uint32_t col_shift, size_t rows, size_t done, uint32_t step,
                  int32_t *block) {
    const __m128i s = _mm_set1_epi16(static_cast<short>(step));
    const size_t cols = size_t{1} << col_shift;
    if (col_shift == 0 || rows == 1) {
        for (size_t i = 0; i < done * cols; i += 8)
            store_products<HighStep>(load(ind + i), s, block + i);
        return;
    }
    switch (col_shift) {
    case 1:
        for (size_t r = 0; r < done; r += 8) {
            const __m128i c0 = load(ind + r), c1 = load(ind + rows + r);
            store_products<HighStep>(_mm_unpacklo_epi16(c0, c1), s, block + 2 * r);
            store_products<HighStep>(_mm_unpackhi_epi16(c0, c1), s, block + 2 * r + 8);
        }
        return;
    case 2:
        for (size_t r = 0; r < done; r += 8) {
            const __m128i c0 = load(ind + r), c1 = load(ind + rows + r),
                          c2 = load(ind + 2 * rows + r), c3 = load(ind + 3 * rows + r);
            const __m128i t0 = _mm_unpacklo_epi16(c0, c1), t1 = _mm_unpackhi_epi16(c0, c1);
            const __m128i t2 = _mm_unpacklo_epi16(c2, c3), t3 = _mm_unpackhi_epi16(c2, c3);
            int32_t *out = block + 4 * r;
            store_products<HighStep>(_mm_unpacklo_epi32(t0, t2), s, out);
            store_products<HighStep>(_mm_unpackhi_epi32(t0, t2), s, out + 8);
            store_products<HighStep>(_mm_unpacklo_epi32(t1, t3), s, out + 16);
            store_products<HighStep>(_mm_unpackhi_epi32(t1, t3), s, out + 24);
        }
        return;
    }
    // Eight by eight: an 8 x 8 transpose of 16-bit lanes.
    for (size_t r = 0; r < done; r += 8) {
        int32_t *row = block + (r << col_shift);
        for (size_t j = 0; j < cols; j += 8) {
            const int16_t *c = ind + j * rows + r;
            const __m128i c0 = load(c), c1 = load(c + rows), c2 = load(c + 2 * rows),
                          c3 = load(c + 3 * rows), c4 = load(c + 4 * rows), c5 = load(c + 5 * rows),
                          c6 = load(c + 6 * rows), c7 = load(c + 7 * rows);
            const __m128i t0 = _mm_unpacklo_epi16(c0, c1), t1 = _mm_unpackhi_epi16(c0, c1),
                          t2 = _mm_unpacklo_epi16(c2, c3), t3 = _mm_unpackhi_epi16(c2, c3),
                          t4 = _mm_unpacklo_epi16(c4, c5), t5 = _mm_unpackhi_epi16(c4, c5),
                          t6 = _mm_unpacklo_epi16(c6, c7), t7 = _mm_unpackhi_epi16(c6, c7);
            const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2),
                          u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3),
                          u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6),
                          u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
            int32_t *out = row + j;
            store_products<HighStep>(_mm_unpacklo_epi64(u0, u4), s, out);
            store_products<HighStep>(_mm_unpackhi_epi64(u0, u4), s, out + cols);
            store_products<HighStep>(_mm_unpacklo_epi64(u1, u5), s, out + 2 * cols);
            store_products<HighStep>(_mm_unpackhi_epi64(u1, u5), s, out + 3 * cols);
            store_products<HighStep>(_mm_unpacklo_epi64(u2, u6), s, out + 4 * cols);
            store_products<HighStep>(_mm_unpackhi_epi64(u2, u6), s, out + 5 * cols);
            store_products<HighStep>(_mm_unpacklo_epi64(u3, u7), s, out + 6 * cols);
            store_products<HighStep>(_mm_unpackhi_epi64(u3, u7), s, out + 7 * cols);
        }
    }
}

#endif

} // namespace

void scale_indices(const int16_t *indices, uint32_t col_shift, uint32_t row_count, uint32_t step,
                   int32_t *block) {
    size_t done = 0;
#ifdef __SSE2__
    // One row is a run of columns: whole in vectors when they fill them.
    done = row_count == 1 && col_shift >= 3 ? 1 : row_count & ~size_t{7};
    if (step >= 0x8000)
        scale_groups<true>(indices, col_shift, row_count, done, step, block);
    else
        scale_groups<false>(indices, col_shift, row_count, done, step, block);
#endif
    scale_rows(indices, col_shift, done, row_count, step, block);
}

void level_columns(const ACMStream *acm, uint32_t codes, int32_t *block) {
    const size_t cols = acm->hdr.col_count;
    for (size_t j = 0; j < cols; ++j) {
        if (!(codes >> acm->codes[j] & 1)) continue;
        const int16_t *in = acm->indices + j * acm->hdr.row_count;
        for (size_t r = 0; r < acm->hdr.row_count; ++r) block[r * cols + j] = amplitude(acm, in[r]);
    }
}

} // namespace acm_detail
