#include "acm/acm.h"
#include "acm/bit_reader.h"
#include "acm/unpackers.h"

#include <algorithm>
#include <cstring>

using acm_detail::get_bits;

namespace {

// Wrap-around arithmetic on the signed 32-bit values, done unsigned to stay defined.
inline int32_t wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}

void fill_amp_table(ACMStream *acm, unsigned p, uint32_t s) {
    const int32_t count = 1 << p;
    int32_t *zero = acm->amp_zero;
    uint32_t v = 0;
    for (int32_t k = 0; k < count; ++k, v += s) {
        zero[k] = wrap(v);
        zero[-k - 1] = wrap(~v + 1 - s);
    }
}

// One pass of the inverse filter over R rows of L columns (row stride L); each column runs on its
// own, its two carried values in w[2i], w[2i + 1]. Narrow views go column by column with the
// carry in registers; wide ones go row by row over bands of columns, four at a time, with the
// band's carry unpacked into lanes.
void juggle_column(int32_t *w, int32_t *q, unsigned L, unsigned R) {
    uint32_t r0 = static_cast<uint32_t>(w[0]);
    uint32_t r1 = static_cast<uint32_t>(w[1]);
    for (unsigned t = 0; t < R; t += 2) {
        const uint32_t a = static_cast<uint32_t>(q[t * L]);
        const uint32_t b = static_cast<uint32_t>(q[(t + 1) * L]);
        q[t * L] = wrap(r0 + 2 * r1 + a);
        q[(t + 1) * L] = wrap(2 * a - r1 - b);
        r0 = a;
        r1 = b;
    }
    w[0] = wrap(r0);
    w[1] = wrap(r1);
}

// Four lanes of wrap-around 32-bit arithmetic; GCC and Clang both provide vector extensions.
using Lanes = uint32_t __attribute__((vector_size(16)));

inline Lanes load(const int32_t *p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(int32_t *p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

// N * 4 adjacent columns, row by row.
template <unsigned N> void juggle_band(int32_t *w, int32_t *q, unsigned L, unsigned R) {
    Lanes r0[N], r1[N];
    for (unsigned k = 0; k < N; ++k)
        for (unsigned i = 0; i < 4; ++i) {
            r0[k][i] = static_cast<uint32_t>(w[8 * k + 2 * i]);
            r1[k][i] = static_cast<uint32_t>(w[8 * k + 2 * i + 1]);
        }
    for (unsigned t = 0; t < R; t += 2) {
        int32_t *ra = q + t * L;
        int32_t *rb = ra + L;
        for (unsigned k = 0; k < N; ++k) {
            const Lanes a = load(ra + 4 * k);
            const Lanes b = load(rb + 4 * k);
            store(ra + 4 * k, r0[k] + r1[k] + r1[k] + a);
            store(rb + 4 * k, a + a - r1[k] - b);
            r0[k] = a;
            r1[k] = b;
        }
    }
    for (unsigned k = 0; k < N; ++k)
        for (unsigned i = 0; i < 4; ++i) {
            w[8 * k + 2 * i] = wrap(r0[k][i]);
            w[8 * k + 2 * i + 1] = wrap(r1[k][i]);
        }
}

void juggle(int32_t *w, int32_t *q, unsigned L, unsigned R) {
    // L is a power of two: the bands cover it exactly.
    switch (L) {
    case 1:
    case 2:
        for (unsigned i = 0; i < L; ++i) juggle_column(w + 2 * i, q + i, L, R);
        break;
    case 4:
        juggle_band<1>(w, q, L, R);
        break;
    case 8:
        juggle_band<2>(w, q, L, R);
        break;
    default:
        for (unsigned i = 0; i < L; i += 16) juggle_band<4>(w + 2 * i, q + i, L, R);
        break;
    }
}

// The block goes through in chunks of step_rows rows, each through every pass before the next
// chunk starts. Each pass keeps its own carry segment, so the chunking bounds the working set
// without changing the result.
void transform_block(ACMStream *acm) {
    const unsigned shift = acm->hdr.col_shift;
    if (shift == 0) return;
    const unsigned cols = acm->hdr.col_count;
    const unsigned step_rows = shift > 9 ? 1 : (2048u >> shift) - 2;
    unsigned remaining = acm->hdr.row_count;
    int32_t *q = acm->block;
    for (;;) {
        const unsigned n = std::min(step_rows, remaining);
        unsigned L = cols / 2;
        unsigned R = 2 * n;
        int32_t *w = acm->carry;
        juggle(w, q, L, R);
        for (unsigned i = 0; i < R; ++i) q[i * L] = wrap(static_cast<uint32_t>(q[i * L]) + 1);
        w += 2 * L;
        while (L > 1) {
            L /= 2;
            R *= 2;
            juggle(w, q, L, R);
            w += 2 * L;
        }
        if (remaining <= step_rows) break;
        remaining -= step_rows;
        q += step_rows * cols;
    }
}

// Reads and unpacks the next block into acm->block and runs the inverse transform. Returns 1,
// 0 when the input ends where a block or a column begins, or a negative code.
int decode_block(ACMStream *acm) {
    const int p = get_bits(acm, 4);
    if (p < 0) return p == ACM_ERR_UNEXPECTED_EOF ? 0 : p;
    const int s = get_bits(acm, 16);
    if (s < 0) return s == ACM_ERR_UNEXPECTED_EOF ? 0 : s;
    fill_amp_table(acm, static_cast<unsigned>(p), static_cast<uint32_t>(s));
    for (unsigned j = 0; j < acm->hdr.col_count; ++j) {
        const int code = get_bits(acm, 5);
        if (code < 0) return code == ACM_ERR_UNEXPECTED_EOF ? 0 : code;
        const int r = acm_detail::filler_list[code](acm, code, j);
        if (r < 0) return r;
    }
    transform_block(acm);
    return 1;
}

template <bool BigEndian, bool Signed>
void output(const int32_t *src, uint32_t n, unsigned shift, uint8_t *dst) {
    for (uint32_t i = 0; i < n; ++i) {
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
        const int r = decode_block(acm);
        if (r <= 0) return r;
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
