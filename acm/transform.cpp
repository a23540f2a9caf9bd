#include "acm/transform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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

// One wide pass over `rows` rows of L columns (rows even), N vectors W of columns at a time.
// h: the pass's history, row R - 2 then row R - 1. Vectors of W are only locals here, so that
// the band compiles to the lanes of the function it is inlined into.
template <class W, unsigned N>
[[gnu::always_inline]] inline void wide_band(int32_t *q, size_t rows, unsigned L, int32_t *h) {
    constexpr size_t lanes = sizeof(W) / sizeof(int32_t);
    constexpr auto bands = std::make_index_sequence<N>{};
    W pa[N], pb[N];
    unrolled(bands, [&](size_t k) {
        std::memcpy(&pa[k], h + lanes * k, sizeof(W));
        std::memcpy(&pb[k], h + L + lanes * k, sizeof(W));
    });
    for (size_t t = 0; t < rows; t += 2, q += 2 * L)
        unrolled(bands, [&](size_t k) {
            W a, b;
            std::memcpy(&a, q + lanes * k, sizeof a);
            std::memcpy(&b, q + L + lanes * k, sizeof b);
            const W x = pa[k] + pb[k] + pb[k] + a, y = a + a - pb[k] - b;
            std::memcpy(q + lanes * k, &x, sizeof x);
            std::memcpy(q + L + lanes * k, &y, sizeof y);
            pa[k] = a;
            pb[k] = b;
        });
    unrolled(bands, [&](size_t k) {
        std::memcpy(h + lanes * k, &pa[k], sizeof(W));
        std::memcpy(h + L + lanes * k, &pb[k], sizeof(W));
    });
}

template <class W>
[[gnu::always_inline]] inline void wide_pass(int32_t *q, size_t count, unsigned L, int32_t *h) {
    constexpr unsigned lanes = sizeof(W) / sizeof(int32_t);
    const size_t rows = count / L;
    if (L == lanes) return wide_band<W, 1>(q, rows, L, h);
    for (unsigned c = 0; c < L; c += 2 * lanes) wide_band<W, 2>(q + c, rows, L, h + c);
}

// {t[3], z[0], z[1], z[2]}: the values one place back. Compilers lower the generic shuffle of this
// through scalar registers on SSE2, so it is spelt out there.
[[gnu::always_inline]] inline V one_back(V t, V z) {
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
[[gnu::always_inline]] inline V negate_where(V v, V mask) {
    return (v ^ mask) - mask;
}

// The passes L = Top, ..., 2, 1 (Top 4 or 2) fused, over count values (a multiple of 2 * Top).
// PlusOne: the first of them is the block's first pass, after which column 0 gets 1 added.
// h: the histories of the passes, one after the other (2 * Top, ..., 4, 2 entries).
template <unsigned Top, bool PlusOne>
[[gnu::always_inline]] inline void narrow_passes(int32_t *q, size_t count, int32_t *h) {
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
[[gnu::always_inline]] inline void two_columns(int32_t *q, size_t count, int32_t *h) {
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

[[gnu::always_inline]] inline void add_one_to_column_zero(int32_t *q, size_t count, unsigned L) {
    for (size_t m = 0; m < count; m += L)
        q[m] = static_cast<int32_t>(static_cast<uint32_t>(q[m]) + 1);
}

// The narrow passes as the portable code runs them.
struct PortableNarrow {
    template <unsigned Top, bool PlusOne>
    [[gnu::always_inline]] static void run(int32_t *q, size_t count, int32_t *h) {
        if constexpr (Top == 1)
            two_columns(q, count, h);
        else
            narrow_passes<Top, PlusOne>(q, count, h);
    }
};

#if defined(__x86_64__) || defined(__i386__)

// The passes L = Top, ..., 2, 1 fused in eight lanes, over count values (a multiple of 8), with
// each pass seen along the values: with x its input, value p becomes
//     2 x[p - L] + (x[p - 2 L] + x[p])   in the first half of each stretch of 2 L values,
//     2 x[p - L] - (x[p - 2 L] + x[p])   in the second,
// the values before the chunk being the pass's history. prev holds each pass's last eight inputs.
template <unsigned Top, bool PlusOne>
[[gnu::target("avx2")]] void narrow_avx2(int32_t *q, size_t count, int32_t *h) {
    int32_t *h4 = h, *h2 = Top == 4 ? h + 8 : h, *h1 = Top == 1 ? h : h2 + 4;
    const __m256i sign4 = _mm256_setr_epi32(1, 1, 1, 1, -1, -1, -1, -1);
    const __m256i sign2 = _mm256_setr_epi32(1, 1, -1, -1, 1, 1, -1, -1);
    const __m256i sign1 = _mm256_setr_epi32(1, -1, 1, -1, 1, -1, 1, -1);
    // Column 0 of the first pass's rows.
    const __m256i one = Top == 4   ? _mm256_setr_epi32(1, 0, 0, 0, 1, 0, 0, 0)
                        : Top == 2 ? _mm256_setr_epi32(1, 0, 1, 0, 1, 0, 1, 0)
                                   : _mm256_set1_epi32(1);
    __m256i prev4 = _mm256_setzero_si256(), prev2 = prev4;
    if (Top == 4) prev4 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(h4));
    if (Top >= 2)
        prev2 = _mm256_inserti128_si256(prev2,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(h2)), 1);
    __m256i prev1 = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, h1[0], h1[1]);

    for (size_t m = 0; m < count; m += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + m));
        if (Top == 4) {
            const __m256i back4 = _mm256_permute2x128_si256(prev4, x, 0x21);
            const __m256i y =
                _mm256_add_epi32(_mm256_add_epi32(back4, back4),
                                 _mm256_sign_epi32(_mm256_add_epi32(prev4, x), sign4));
            prev4 = x;
            x = PlusOne ? _mm256_add_epi32(y, one) : y;
        }
        if (Top >= 2) {
            const __m256i back4 = _mm256_permute2x128_si256(prev2, x, 0x21);
            const __m256i back2 = _mm256_alignr_epi8(x, back4, 8);
            const __m256i y =
                _mm256_add_epi32(_mm256_add_epi32(back2, back2),
                                 _mm256_sign_epi32(_mm256_add_epi32(back4, x), sign2));
            prev2 = x;
            x = PlusOne && Top == 2 ? _mm256_add_epi32(y, one) : y;
        }
        const __m256i back4 = _mm256_permute2x128_si256(prev1, x, 0x21);
        const __m256i back2 = _mm256_alignr_epi8(x, back4, 8);
        const __m256i back1 = _mm256_alignr_epi8(x, back4, 12);
        __m256i y = _mm256_add_epi32(_mm256_add_epi32(back1, back1),
                                     _mm256_sign_epi32(_mm256_add_epi32(back2, x), sign1));
        if (PlusOne && Top == 1) y = _mm256_add_epi32(y, one);
        prev1 = x;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(q + m), y);
    }

    if (Top == 4) _mm256_storeu_si256(reinterpret_cast<__m256i *>(h4), prev4);
    if (Top >= 2)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(h2), _mm256_extracti128_si256(prev2, 1));
    h1[0] = _mm256_extract_epi32(prev1, 6);
    h1[1] = _mm256_extract_epi32(prev1, 7);
}

// The narrow passes in eight lanes as far as the values fill them, the rest as the portable code
// runs them; both keep the same histories.
struct Avx2Narrow {
    template <unsigned Top, bool PlusOne>
    [[gnu::always_inline]] static void run(int32_t *q, size_t count, int32_t *h) {
        const size_t whole = count & ~size_t{7};
        if (whole > 0) narrow_avx2<Top, PlusOne>(q, whole, h);
        if (whole < count) PortableNarrow::run<Top, PlusOne>(q + whole, count - whole, h);
    }
};

#endif

// The filter with wide passes in vectors W and the narrow ones as Narrow runs them.
template <class W, class Narrow>
[[gnu::always_inline]] inline void transform_with(int32_t *block, int32_t *history,
                                                  uint32_t col_shift, uint32_t row_count) {
    if (col_shift == 0) return;
    const size_t cols = size_t{1} << col_shift;
    const size_t chunk_rows = std::max<size_t>(1, kChunkValues >> col_shift);
    for (size_t first = 0; first < row_count; first += chunk_rows) {
        const size_t count = std::min<size_t>(chunk_rows, row_count - first) * cols;
        int32_t *q = block + first * cols;
        switch (col_shift) {
        case 1:
            Narrow::template run<1, true>(q, count, history);
            continue;
        case 2:
            Narrow::template run<2, true>(q, count, history);
            continue;
        case 3:
            Narrow::template run<4, true>(q, count, history);
            continue;
        }
        int32_t *h = history;
        for (unsigned L = static_cast<unsigned>(cols / 2); L >= 8; L /= 2) {
            wide_pass<W>(q, count, L, h);
            if (h == history) add_one_to_column_zero(q, count, L);
            h += 2 * L;
        }
        Narrow::template run<4, false>(q, count, h);
    }
}

void transform_portable(int32_t *block, int32_t *history, uint32_t col_shift, uint32_t row_count) {
    transform_with<V, PortableNarrow>(block, history, col_shift, row_count);
}

#if defined(__x86_64__) || defined(__i386__)
using V8 = uint32_t __attribute__((vector_size(32)));

[[gnu::target("avx2")]] void transform_avx2(int32_t *block, int32_t *history, uint32_t col_shift,
                                            uint32_t row_count) {
    transform_with<V8, Avx2Narrow>(block, history, col_shift, row_count);
}

constexpr TransformFn kImplementations[] = {transform_portable, transform_avx2};

// What the processor has, as the runtime found it before any constructor of ours ran: a read of
// its record, no call.
size_t usable() {
    return __builtin_cpu_supports("avx2") ? 2 : 1;
}
#else
constexpr TransformFn kImplementations[] = {transform_portable};

constexpr size_t usable() {
    return 1;
}
#endif

} // namespace

std::span<const TransformFn> transform_implementations() {
    return {kImplementations, usable()};
}

void transform_block(int32_t *block, int32_t *history, uint32_t col_shift, uint32_t row_count) {
    kImplementations[usable() - 1](block, history, col_shift, row_count);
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
