#include "acm/unpackers.h"
#include "acm/bit_reader.h"

#include <array>

namespace acm_detail {
namespace {

constexpr int32_t map_1bit[] = {-1, 1};
constexpr int32_t map_2bit_near[] = {-2, -1, 1, 2};
constexpr int32_t map_2bit_far[] = {-3, -2, 2, 3};
constexpr int32_t map_3bit[] = {-4, -3, -2, -1, 1, 2, 3, 4};

// Splits a field into `Digits` base-`Base` digits, least significant first, one per 4-bit field.
template <unsigned Base, unsigned Digits> constexpr auto make_digit_table() {
    constexpr unsigned size = Digits == 2 ? Base * Base : Base * Base * Base;
    std::array<uint32_t, size> t{};
    for (unsigned u = 0; u < size; ++u) {
        unsigned rest = u;
        for (unsigned i = 0; i < Digits; ++i, rest /= Base) t[u] |= (rest % Base) << (4 * i);
    }
    return t;
}

constexpr auto mul_3x3 = make_digit_table<3, 3>();
constexpr auto mul_3x5 = make_digit_table<5, 3>();
constexpr auto mul_2x11 = make_digit_table<11, 2>();

static_assert(mul_3x3[26] == 0x222 && mul_3x5[124] == 0x444 && mul_2x11[120] == 0xaa);

// Where the rows of one column go: the block is row-major, so rows are col_count apart.
struct Column {
    int32_t *out;
    unsigned stride;
    unsigned rows;
    const int32_t *amp;

    Column(ACMStream *acm, unsigned col)
        : out(acm->block + col), stride(acm->hdr.col_count), rows(acm->hdr.row_count),
          amp(acm->amp_zero) {}
    void set(unsigned row, int32_t index) const { out[row * stride] = amp[index]; }
};

int f_zero(ACMStream *acm, int, unsigned col) {
    const Column c(acm, col);
    for (unsigned r = 0; r < c.rows; ++r) c.set(r, 0);
    return 1;
}

int f_bad(ACMStream *, int, unsigned) {
    return ACM_ERR_CORRUPT;
}

int f_linear(ACMStream *acm, int code, unsigned col) {
    const Column c(acm, col);
    BitCursor bits(acm);
    const unsigned width = static_cast<unsigned>(code);
    const int32_t middle = 1 << (width - 1);
    for (unsigned r = 0; r < c.rows; ++r) {
        const int u = bits.get(width);
        if (u < 0) return u;
        c.set(r, u - middle);
    }
    return 1;
}

// What follows the prefix of a nonzero row: stores the index, returns 0 or a negative code.
using Tail = int (*)(BitCursor &bits, int32_t &index);

template <unsigned Bits, const int32_t *Map> int mapped(BitCursor &bits, int32_t &index) {
    const int x = bits.get(Bits);
    if (x < 0) return x;
    index = Map[x];
    return 0;
}

int near_far(BitCursor &bits, int32_t &index) {
    const int far = bits.get(1);
    if (far < 0) return far;
    return far ? mapped<2, map_2bit_far>(bits, index) : mapped<1, map_1bit>(bits, index);
}

// Prefix-coded columns. Each row starts with a 0 bit for a zero row, or 1 followed by the tail.
// With PairZero the 0 bit stands for two zero rows, and a single zero row is "1, 0".
template <bool PairZero, Tail tail> int f_prefixed(ACMStream *acm, int, unsigned col) {
    const Column c(acm, col);
    BitCursor bits(acm);
    for (unsigned r = 0; r < c.rows; ++r) {
        int b = bits.get(1);
        if (b < 0) return b;
        if (b == 0) {
            c.set(r, 0);
            if (PairZero && r + 1 < c.rows) c.set(++r, 0);
            continue;
        }
        if (PairZero) {
            b = bits.get(1);
            if (b < 0) return b;
            if (b == 0) {
                c.set(r, 0);
                continue;
            }
        }
        int32_t index;
        const int e = tail(bits, index);
        if (e < 0) return e;
        c.set(r, index);
    }
    return 1;
}

// Grouped columns: one field of FieldBits per Group rows, split into digits by Table; digit d
// gives index d - Offset. A field past the end of its table cannot come from an encoder.
template <unsigned FieldBits, unsigned Group, int32_t Offset, const auto &Table>
int f_grouped(ACMStream *acm, int, unsigned col) {
    const Column c(acm, col);
    BitCursor bits(acm);
    for (unsigned r = 0; r < c.rows;) {
        const int u = bits.get(FieldBits);
        if (u < 0) return u;
        if (static_cast<unsigned>(u) >= Table.size()) return ACM_ERR_CORRUPT;
        uint32_t digits = Table[static_cast<unsigned>(u)];
        for (unsigned i = 0; i < Group && r < c.rows; ++i, ++r, digits >>= 4)
            c.set(r, static_cast<int32_t>(digits & 0xf) - Offset);
    }
    return 1;
}

} // namespace

const Filler filler_list[32] = {
    f_zero,
    f_bad,
    f_bad,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_linear,
    f_prefixed<true, mapped<1, map_1bit>>,       // 17 k13
    f_prefixed<false, mapped<1, map_1bit>>,      // 18 k12
    f_grouped<5, 3, 1, mul_3x3>,                 // 19 t15
    f_prefixed<true, mapped<2, map_2bit_near>>,  // 20 k24
    f_prefixed<false, mapped<2, map_2bit_near>>, // 21 k23
    f_grouped<7, 3, 2, mul_3x5>,                 // 22 t27
    f_prefixed<true, near_far>,                  // 23 k35
    f_prefixed<false, near_far>,                 // 24 k34
    f_bad,                                       // 25
    f_prefixed<true, mapped<3, map_3bit>>,       // 26 k45
    f_prefixed<false, mapped<3, map_3bit>>,      // 27 k44
    f_bad,                                       // 28
    f_grouped<7, 2, 5, mul_2x11>,                // 29 t37
    f_bad,                                       // 30
    f_bad,                                       // 31
};

} // namespace acm_detail
