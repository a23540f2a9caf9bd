#pragma once

// The column codes: the 5-bit code in front of each column of a block says how the column's
// amplitude indices are packed. The one table of them, read by the unpackers and the packers.

#include <array>
#include <bit>
#include <cstdint>

namespace acm_detail {

enum ColumnCodeName : uint32_t {
    kZero = 0,
    kK13 = 17,
    kK12 = 18,
    kT15 = 19,
    kK24 = 20,
    kK23 = 21,
    kT27 = 22,
    kK35 = 23,
    kK34 = 24,
    kK45 = 26,
    kK44 = 27,
    kT37 = 29,
};

enum class ColumnKind : uint8_t { Zero, Bad, Linear, Prefixed, Grouped };

// A prefix-coded row is a 0 bit for a zero row, or a 1 followed by the row's tail. With the pair
// symbol the lone 0 stands for two zero rows, a single zero row is "1, 0" and the tail follows
// "1, 1". The tails, in the order the reader takes their bits:
//   OneBit      x     -> map_1bit[x]
//   TwoBitNear  xx    -> map_2bit_near[xx]
//   NearOrFar   0, x  -> map_1bit[x];  1, xx -> map_2bit_far[xx]
//   ThreeBit    xxx   -> map_3bit[xxx]
enum class PrefixTail : uint8_t { OneBit, TwoBitNear, NearOrFar, ThreeBit };

inline constexpr int32_t map_1bit[] = {-1, 1};
inline constexpr int32_t map_2bit_near[] = {-2, -1, 1, 2};
inline constexpr int32_t map_2bit_far[] = {-3, -2, 2, 3};
inline constexpr int32_t map_3bit[] = {-4, -3, -2, -1, 1, 2, 3, 4};

struct ColumnCode {
    ColumnKind kind = ColumnKind::Bad;
    // Linear: the field per row, index = field - 2^(bits - 1). Grouped: the field per group of
    // rows, split into base-`base` digits, least significant first, index = digit - base / 2.
    uint8_t bits = 0;
    uint8_t group = 0;
    uint8_t base = 0;
    // Prefixed.
    bool pair_zero = false;
    PrefixTail tail = PrefixTail::OneBit;
    // The indices the code can pack.
    int32_t low = 0, high = 0;
};

constexpr ColumnCode zero_code() {
    return {ColumnKind::Zero};
}
constexpr ColumnCode bad_code() {
    return {};
}
constexpr ColumnCode linear_code(uint8_t bits) {
    return {ColumnKind::Linear,   bits, 0, 0, false, PrefixTail::OneBit, -(1 << (bits - 1)),
            (1 << (bits - 1)) - 1};
}
constexpr ColumnCode prefixed_code(bool pair_zero, PrefixTail tail) {
    const int32_t widest = static_cast<int32_t>(tail) + 1;
    return {ColumnKind::Prefixed, 0, 0, 0, pair_zero, tail, -widest, widest};
}
constexpr ColumnCode grouped_code(uint8_t bits, uint8_t group, uint8_t base) {
    return {ColumnKind::Grouped, bits,        group,   base, false,
            PrefixTail::OneBit,  -(base / 2), base / 2};
}

// Indexed by the column code.
inline constexpr std::array<ColumnCode, 32> column_codes = {
    zero_code(),    // 0
    bad_code(),     // 1
    bad_code(),     // 2
    linear_code(3), // 3 .. 16: one field of `code` bits per row
    linear_code(4),
    linear_code(5),
    linear_code(6),
    linear_code(7),
    linear_code(8),
    linear_code(9),
    linear_code(10),
    linear_code(11),
    linear_code(12),
    linear_code(13),
    linear_code(14),
    linear_code(15),
    linear_code(16),
    prefixed_code(true, PrefixTail::OneBit),      // 17 k13
    prefixed_code(false, PrefixTail::OneBit),     // 18 k12
    grouped_code(5, 3, 3),                        // 19 t15
    prefixed_code(true, PrefixTail::TwoBitNear),  // 20 k24
    prefixed_code(false, PrefixTail::TwoBitNear), // 21 k23
    grouped_code(7, 3, 5),                        // 22 t27
    prefixed_code(true, PrefixTail::NearOrFar),   // 23 k35
    prefixed_code(false, PrefixTail::NearOrFar),  // 24 k34
    bad_code(),                                   // 25
    prefixed_code(true, PrefixTail::ThreeBit),    // 26 k45
    prefixed_code(false, PrefixTail::ThreeBit),   // 27 k44
    bad_code(),                                   // 28
    grouped_code(7, 2, 11),                       // 29 t37
    bad_code(),                                   // 30
    bad_code(),                                   // 31
};

// The amplitude table's levels (acm/unpackers.h): level 0 holds -1 and 0, level l > 0 the k with
// 2^(l-1) <= |k + (k < 0)| < 2^l.
constexpr unsigned amp_level(int32_t k) {
    return static_cast<unsigned>(std::bit_width(static_cast<uint32_t>(k < 0 ? ~k : k)));
}

// The highest level a column code's indices reach.
constexpr unsigned code_level(uint32_t code) {
    const ColumnCode &c = column_codes[code];
    const unsigned low = amp_level(c.low), high = amp_level(c.high);
    return low > high ? low : high;
}

static_assert(code_level(3) == 2 && code_level(16) == 15 && code_level(kK13) == 1 &&
              code_level(kK44) == 3 && code_level(kT37) == 3 && code_level(kZero) == 0 &&
              code_level(25) == 0);

} // namespace acm_detail
