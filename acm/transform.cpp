#include "acm/transform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Each pass of the filter sees the values as rows of L columns and, down every column, maps each
// pair of rows (a, b) with the pair before it (pa, pb) to
//     a' = pa + 2 pb + a,    b' = 2 a - pb - b,
// so a value depends only on inputs at most two rows back: the carried state is just the last two
// rows. Wide passes (L >= 8) run down bands of columns in vector lanes; the last three (L = 4, 2,
// 1) are fused into one sweep along the values, the narrow rows lined up by lane shuffles. All
// arithmetic wraps around in 32 bits, done unsigned to stay defined.

namespace acm_detail {
namespace {

using V = uint32_t __attribute__((vector_size(16)));

inline V load(const int32_t *p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(int32_t *p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// Values per chunk of rows: every pass of a chunk runs before the next chunk, in the first-level
// cache. The result does not depend on the chunking.
constexpr size_t kChunkValues = 2048;

template <size_t... K, class F> inline void unrolled(std::index_sequence<K...>, F f) {
    (f(K), ...);
}

// One wide pass over `rows` rows of L columns (rows even), N vectors of columns at a time.
// h: the pass's history, row R - 2 then row R - 1.
template <unsigned N> void wide_band(int32_t *q, size_t rows, unsigned L, int32_t *h) {
    constexpr auto lanes = std::make_index_sequence<N>{};
    V pa[N], pb[N];
    unrolled(lanes, [&](size_t k) {
        pa[k] = load(h + 4 * k);
        pb[k] = load(h + L + 4 * k);
    });
    for (size_t t = 0; t < rows; t += 2, q += 2 * L)
        unrolled(lanes, [&](size_t k) {
            const V a = load(q + 4 * k), b = load(q + L + 4 * k);
            store(q + 4 * k, pa[k] + pb[k] + pb[k] + a);
            store(q + L + 4 * k, a + a - pb[k] - b);
            pa[k] = a;
            pb[k] = b;
        });
    unrolled(lanes, [&](size_t k) {
        store(h + 4 * k, pa[k]);
        store(h + L + 4 * k, pb[k]);
    });
}

void wide_pass(int32_t *q, size_t count, unsigned L, int32_t *h) {
    const size_t rows = count / L;
    if (L == 8) return wide_band<2>(q, rows, L, h);
    for (unsigned c = 0; c < L; c += 16) wide_band<4>(q + c, rows, L, h + c);
}

// {t[3], z[0], z[1], z[2]}: the values one place back. Compilers lower the generic shuffle of this
// through scalar registers on SSE2, so it is spelt out there.
inline V one_back(V t, V z) {
#ifdef __SSE2__
    const __m128 tf = _mm_castsi128_ps(reinterpret_cast<__m128i>(t));
    const __m128 zf = _mm_castsi128_ps(reinterpret_cast<__m128i>(z));
    const __m128 mid = _mm_shuffle_ps(tf, zf, _MM_SHUFFLE(0, 0, 3, 3)); // t3 t3 z0 z0
    return reinterpret_cast<V>(_mm_castps_si128(_mm_shuffle_ps(mid, zf, _MM_SHUFFLE(2, 1, 2, 0))));
#else
    return __builtin_shufflevector(t, z, 3, 4, 5, 6);
#endif
}

// Negates the lanes whose mask is all ones.
inline V negate_where(V v, V mask) {
    return (v ^ mask) - mask;
}

// The passes L = Top, ..., 2, 1 (Top 4 or 2) fused, over count values (a multiple of 2 * Top).
// PlusOne: the first of them is the block's first pass, after which column 0 gets 1 added.
// h: the histories of the passes, one after the other (2 * Top, ..., 4, 2 entries).
template <unsigned Top, bool PlusOne> void narrow_passes(int32_t *q, size_t count, int32_t *h) {
    int32_t *h4 = h, *h2 = Top == 4 ? h + 8 : h, *h1 = h2 + 4;
    const V odd_pair = {0, 0, ~0u, ~0u}, odd_lane = {0, ~0u, 0, ~0u};
    V pa4 = {}, pb4 = {};
    if (Top == 4) {
        pa4 = load(h4);
        pb4 = load(h4 + 4);
    }
    V u = load(h2);
    V t = {0, 0, static_cast<uint32_t>(h1[0]), static_cast<uint32_t>(h1[1])};

    // L = 2 then L = 1 on four values of the L = 4 pass's output.
    auto finish = [&](V y, int32_t *out) {
        const V y2 = __builtin_shufflevector(u, y, 2, 3, 4, 5);
        V z = y2 + y2 + negate_where(u + y, odd_pair);
        if (Top == 2 && PlusOne) z += V{1, 0, 1, 0};
        u = y;
        const V z1 = one_back(t, z);
        const V z2 = __builtin_shufflevector(t, z, 2, 3, 4, 5);
        store(out, z1 + z1 + negate_where(z2 + z, odd_lane));
        t = z;
    };

    if (Top == 4) {
        const V one = PlusOne ? V{1, 0, 0, 0} : V{};
        for (size_t m = 0; m < count; m += 8) {
            const V a = load(q + m), b = load(q + m + 4);
            finish(pa4 + pb4 + pb4 + a + one, q + m);
            finish(a + a - pb4 - b + one, q + m + 4);
            pa4 = a;
            pb4 = b;
        }
        store(h4, pa4);
        store(h4 + 4, pb4);
    } else {
        for (size_t m = 0; m < count; m += 4) finish(load(q + m), q + m);
    }
    store(h2, u);
    h1[0] = static_cast<int32_t>(t[2]);
    h1[1] = static_cast<int32_t>(t[3]);
}

// The one pass of a two-column block (L = 1), then the 1 added to every value.
void two_columns(int32_t *q, size_t count, int32_t *h) {
    uint32_t pa = static_cast<uint32_t>(h[0]), pb = static_cast<uint32_t>(h[1]);
    for (size_t m = 0; m < count; m += 2) {
        const uint32_t a = static_cast<uint32_t>(q[m]), b = static_cast<uint32_t>(q[m + 1]);
        q[m] = static_cast<int32_t>(pa + 2 * pb + a + 1);
        q[m + 1] = static_cast<int32_t>(2 * a - pb - b + 1);
        pa = a;
        pb = b;
    }
    h[0] = static_cast<int32_t>(pa);
    h[1] = static_cast<int32_t>(pb);
}

void add_one_to_column_zero(int32_t *q, size_t count, unsigned L) {
    for (size_t m = 0; m < count; m += L)
        q[m] = static_cast<int32_t>(static_cast<uint32_t>(q[m]) + 1);
}

} // namespace

void transform_block(int32_t *block, int32_t *history, uint32_t col_shift, uint32_t row_count) {
    if (col_shift == 0) return;
    const size_t cols = size_t{1} << col_shift;
    const size_t chunk_rows = std::max<size_t>(1, kChunkValues >> col_shift);
    for (size_t first = 0; first < row_count; first += chunk_rows) {
        const size_t count = std::min<size_t>(chunk_rows, row_count - first) * cols;
        int32_t *q = block + first * cols;
        switch (col_shift) {
        case 1:
            two_columns(q, count, history);
            continue;
        case 2:
            narrow_passes<2, true>(q, count, history);
            continue;
        case 3:
            narrow_passes<4, true>(q, count, history);
            continue;
        }
        int32_t *h = history;
        for (unsigned L = static_cast<unsigned>(cols / 2); L >= 8; L /= 2) {
            wide_pass(q, count, L, h);
            if (h == history) add_one_to_column_zero(q, count, L);
            h += 2 * L;
        }
        narrow_passes<4, false>(q, count, h);
    }
}

void carry_to_history(const int32_t *carry, int32_t *history, uint32_t col_shift) {
    for (size_t L = (size_t{1} << col_shift) / 2; L >= 1; carry += 2 * L, history += 2 * L, L /= 2)
        for (size_t i = 0; i < L; ++i) {
            history[i] = carry[2 * i];
            history[L + i] = carry[2 * i + 1];
        }
}

void history_to_carry(const int32_t *history, int32_t *carry, uint32_t col_shift) {
    for (size_t L = (size_t{1} << col_shift) / 2; L >= 1; carry += 2 * L, history += 2 * L, L /= 2)
        for (size_t i = 0; i < L; ++i) {
            carry[2 * i] = history[i];
            carry[2 * i + 1] = history[L + i];
        }
}

} // namespace acm_detail

void acm_transform_block(int32_t *block, int32_t *carry, uint32_t col_shift, uint32_t row_count) {
    if (col_shift == 0) return;
    std::vector<int32_t> history((size_t{2} << col_shift) - 2);
    acm_detail::carry_to_history(carry, history.data(), col_shift);
    acm_detail::transform_block(block, history.data(), col_shift, row_count);
    acm_detail::history_to_carry(history.data(), carry, col_shift);
}
