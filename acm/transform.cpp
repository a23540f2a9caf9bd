#include "acm/transform.h"

#include <algorithm>
#include <cstring>

namespace {

// Wrap-around arithmetic on the signed 32-bit values, done unsigned to stay defined.
inline int32_t wrap(uint32_t v) {
    return static_cast<int32_t>(v);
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

} // namespace

// The block goes through in chunks of step_rows rows, each through every pass before the next
// chunk starts. Each pass keeps its own carry segment, so the chunking bounds the working set
// without changing the result.
void acm_transform_block(int32_t *block, int32_t *carry, uint32_t col_shift, uint32_t row_count) {
    const unsigned shift = col_shift;
    if (shift == 0) return;
    const unsigned cols = 1u << shift;
    const unsigned step_rows = shift > 9 ? 1 : (2048u >> shift) - 2;
    unsigned remaining = row_count;
    int32_t *q = block;
    for (;;) {
        const unsigned n = std::min(step_rows, remaining);
        unsigned L = cols / 2;
        unsigned R = 2 * n;
        int32_t *w = carry;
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
