#include "acm/unpackers.h"
#include "acm/bit_reader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace acm_detail {
namespace {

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

// The prefix-coded columns. Each row starts with a 0 bit for a zero row, or 1 followed by the
// tail. With PairZero the 0 bit stands for two zero rows, and a single zero row is "1, 0".
enum class Tail { OneBit, TwoBitNear, NearOrFar, ThreeBit };

// ---- Request by request, through the bit reader -------------------------------------------------

// Where the rows of one column go: the block is row-major, so rows are col_count apart.
struct Column {
    const ACMStream *acm;
    int32_t *out;
    unsigned stride;
    unsigned rows;

    Column(ACMStream *s, unsigned col)
        : acm(s), out(s->block + col), stride(s->hdr.col_count), rows(s->hdr.row_count) {}
    void set(unsigned row, int32_t index) const { out[row * stride] = amplitude(acm, index); }
};

int f_linear(ACMStream *acm, unsigned width, unsigned col) {
    const Column c(acm, col);
    BitCursor bits(acm);
    const int32_t middle = 1 << (width - 1);
    for (unsigned r = 0; r < c.rows; ++r) {
        const int u = bits.get(width);
        if (u < 0) return u;
        c.set(r, u - middle);
    }
    return 1;
}

// Stores the index that follows a nonzero row's prefix; returns 0 or a negative code.
template <unsigned Bits, const int32_t *Map> int mapped(BitCursor &bits, int32_t &index) {
    const int x = bits.get(Bits);
    if (x < 0) return x;
    index = Map[x];
    return 0;
}

int tail_index(Tail tail, BitCursor &bits, int32_t &index) {
    switch (tail) {
    case Tail::OneBit:
        return mapped<1, map_1bit>(bits, index);
    case Tail::TwoBitNear:
        return mapped<2, map_2bit_near>(bits, index);
    case Tail::NearOrFar: {
        const int far = bits.get(1);
        if (far < 0) return far;
        return far ? mapped<2, map_2bit_far>(bits, index) : mapped<1, map_1bit>(bits, index);
    }
    case Tail::ThreeBit:
        break;
    }
    return mapped<3, map_3bit>(bits, index);
}

int f_prefixed(ACMStream *acm, bool pair_zero, Tail tail, unsigned col) {
    const Column c(acm, col);
    BitCursor bits(acm);
    for (unsigned r = 0; r < c.rows; ++r) {
        int b = bits.get(1);
        if (b < 0) return b;
        if (b == 0) {
            c.set(r, 0);
            if (pair_zero && r + 1 < c.rows) c.set(++r, 0);
            continue;
        }
        if (pair_zero) {
            b = bits.get(1);
            if (b < 0) return b;
            if (b == 0) {
                c.set(r, 0);
                continue;
            }
        }
        int32_t index;
        const int e = tail_index(tail, bits, index);
        if (e < 0) return e;
        c.set(r, index);
    }
    return 1;
}

// Grouped columns: one field of FieldBits per Group rows, split into digits by Table; digit d
// gives index d - Offset. A field past the end of its table cannot come from an encoder.
template <unsigned FieldBits, unsigned Group, int32_t Offset, const auto &Table>
int f_grouped(ACMStream *acm, unsigned col) {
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

// ---- From a 64-bit window over the input buffer -------------------------------------------------

struct Window {
    const uint8_t *buf;
    uint64_t pos;

    uint64_t peek() const { return peek_window(buf, pos); }
};

// The rows of one column, col_count apart in the row-major block.
struct Rows {
    int32_t *out;
    size_t stride;
    unsigned rows;
};

// A(k) when the block's own power covers every index the column can pack: k * s.
struct OwnStep {
    uint32_t s;
    int32_t operator()(int32_t k) const {
        return static_cast<int32_t>(static_cast<uint32_t>(k) * s);
    }
};

// A(k) from the levels, for columns that may reach entries earlier blocks left.
struct AnyLevel {
    const ACMStream *acm;
    int32_t operator()(int32_t k) const { return amplitude(acm, k); }
};

template <size_t... K, class F> inline void unrolled(std::index_sequence<K...>, F f) {
    (f(K), ...);
}

template <unsigned Width, class Amp> void w_linear(Window &win, const Rows &c, Amp amp) {
    constexpr unsigned per_peek = 57 / Width;
    constexpr uint64_t mask = (uint64_t{1} << Width) - 1;
    constexpr int32_t middle = 1 << (Width - 1);
    const size_t stride = c.stride;
    unsigned r = 0;
    for (; r + per_peek <= c.rows; r += per_peek, win.pos += per_peek * Width) {
        int32_t *const out = c.out + r * stride;
        const uint64_t w = win.peek();
        unrolled(std::make_index_sequence<per_peek>{}, [&](size_t k) {
            out[k * stride] = amp(static_cast<int32_t>((w >> (k * Width)) & mask) - middle);
        });
    }
    uint64_t w = win.peek();
    for (; r < c.rows; ++r, w >>= Width, win.pos += Width)
        c.out[r * stride] = amp(static_cast<int32_t>(w & mask) - middle);
}

template <class Amp, unsigned Width = 3>
void w_linear_any(Window &win, unsigned width, const Rows &c, Amp amp) {
    if constexpr (Width <= 16) {
        if (width == Width) return w_linear<Width>(win, c, amp);
        w_linear_any<Amp, Width + 1>(win, width, c, amp);
    }
}

// One symbol of a prefix code in one word: bits taken (low byte), rows written (2 for "two zero
// rows", second byte), index (signed, upper half).
constexpr uint32_t symbol(unsigned bits, unsigned rows, int32_t index) {
    return bits | rows << 8 | static_cast<uint32_t>(index) << 16;
}
constexpr unsigned symbol_bits(uint32_t s) {
    return s & 0xff;
}
constexpr unsigned symbol_rows(uint32_t s) {
    return (s >> 8) & 0xff;
}
constexpr int32_t symbol_index(uint32_t s) {
    return static_cast<int32_t>(s) >> 16;
}

// Every symbol is at most 5 bits: the table is indexed by the next 5.
template <bool PairZero, Tail T> constexpr std::array<uint32_t, 32> make_symbols() {
    std::array<uint32_t, 32> t{};
    for (unsigned i = 0; i < 32; ++i) {
        const auto bit = [i](unsigned k) { return (i >> k) & 1; };
        const auto field = [i](unsigned k, unsigned n) { return (i >> k) & ((1u << n) - 1); };
        if (!bit(0)) {
            t[i] = symbol(1, PairZero ? 2 : 1, 0);
            continue;
        }
        if (PairZero && !bit(1)) {
            t[i] = symbol(2, 1, 0);
            continue;
        }
        const unsigned b = PairZero ? 2 : 1;
        switch (T) {
        case Tail::OneBit:
            t[i] = symbol(b + 1, 1, map_1bit[bit(b)]);
            break;
        case Tail::TwoBitNear:
            t[i] = symbol(b + 2, 1, map_2bit_near[field(b, 2)]);
            break;
        case Tail::NearOrFar:
            t[i] = bit(b) ? symbol(b + 3, 1, map_2bit_far[field(b + 1, 2)])
                          : symbol(b + 2, 1, map_1bit[bit(b + 1)]);
            break;
        case Tail::ThreeBit:
            t[i] = symbol(b + 3, 1, map_3bit[field(b, 3)]);
            break;
        }
    }
    return t;
}

static_assert(symbol_bits(make_symbols<true, Tail::ThreeBit>()[0b11111]) == 5 &&
              symbol_index(make_symbols<true, Tail::NearOrFar>()[0b11111]) == 3 &&
              symbol_index(make_symbols<false, Tail::OneBit>()[0b01]) == -1);

template <bool PairZero, Tail T> constexpr auto symbols = make_symbols<PairZero, T>();

template <class Amp> void w_prefixed(Window &win, const Rows &c, const uint32_t *table, Amp amp) {
    int32_t *const out = c.out;
    const size_t stride = c.stride;
    size_t at = 0;
    unsigned r = 0;
    // While two rows are left, a symbol writes two: "two zero rows" both, any other its own row
    // and a zero that the next symbol overwrites. Eleven symbols fit in one peek, and take at
    // most 22 rows.
    auto step = [&](uint64_t &w) {
        const uint32_t s = table[w & 31];
        w >>= symbol_bits(s);
        win.pos += symbol_bits(s);
        out[at] = amp(symbol_index(s));
        out[at + stride] = 0;
        at += symbol_rows(s) * stride;
        r += symbol_rows(s);
    };
    while (r + 23 < c.rows) {
        uint64_t w = win.peek();
        unrolled(std::make_index_sequence<11>{}, [&](size_t) { step(w); });
    }
    while (r + 1 < c.rows) {
        uint64_t w = win.peek();
        for (unsigned k = 0; k < 11 && r + 1 < c.rows; ++k) step(w);
    }
    if (r < c.rows) {
        const uint32_t s = table[win.peek() & 31];
        win.pos += symbol_bits(s);
        out[at] = amp(symbol_index(s));
    }
}

template <unsigned FieldBits, unsigned Group, int32_t Offset, const auto &Table, class Amp>
int w_grouped(Window &win, const Rows &c, Amp amp) {
    constexpr uint64_t mask = (uint64_t{1} << FieldBits) - 1;
    const size_t stride = c.stride;
    for (unsigned r = 0; r < c.rows; r += Group) {
        int32_t *const out = c.out + r * stride;
        const unsigned u = static_cast<unsigned>(win.peek() & mask);
        win.pos += FieldBits;
        if (u >= Table.size()) return ACM_ERR_CORRUPT;
        const uint32_t digits = Table[u];
        const unsigned n = std::min(Group, c.rows - r);
        if (n == Group) {
            unrolled(std::make_index_sequence<Group>{}, [&](size_t i) {
                out[i * stride] = amp(static_cast<int32_t>((digits >> (4 * i)) & 0xf) - Offset);
            });
        } else {
            for (unsigned i = 0; i < n; ++i)
                out[i * stride] = amp(static_cast<int32_t>((digits >> (4 * i)) & 0xf) - Offset);
        }
    }
    return 1;
}

template <class Amp> int w_unpack(Window &win, int code, const Rows &c, Amp amp) {
    switch (code) {
    case 0:
        for (size_t at = 0, end = c.rows * c.stride; at != end; at += c.stride) c.out[at] = 0;
        return 1;
    case 17:
        return w_prefixed(win, c, symbols<true, Tail::OneBit>.data(), amp), 1;
    case 18:
        return w_prefixed(win, c, symbols<false, Tail::OneBit>.data(), amp), 1;
    case 19:
        return w_grouped<5, 3, 1, mul_3x3>(win, c, amp);
    case 20:
        return w_prefixed(win, c, symbols<true, Tail::TwoBitNear>.data(), amp), 1;
    case 21:
        return w_prefixed(win, c, symbols<false, Tail::TwoBitNear>.data(), amp), 1;
    case 22:
        return w_grouped<7, 3, 2, mul_3x5>(win, c, amp);
    case 23:
        return w_prefixed(win, c, symbols<true, Tail::NearOrFar>.data(), amp), 1;
    case 24:
        return w_prefixed(win, c, symbols<false, Tail::NearOrFar>.data(), amp), 1;
    case 26:
        return w_prefixed(win, c, symbols<true, Tail::ThreeBit>.data(), amp), 1;
    case 27:
        return w_prefixed(win, c, symbols<false, Tail::ThreeBit>.data(), amp), 1;
    case 29:
        return w_grouped<7, 2, 5, mul_2x11>(win, c, amp);
    }
    if (code >= 3 && code <= 16) return w_linear_any(win, static_cast<unsigned>(code), c, amp), 1;
    return ACM_ERR_CORRUPT;
}

} // namespace

int unpack_column(ACMStream *acm, int code, unsigned col) {
    switch (code) {
    case 0: {
        const Column c(acm, col);
        for (unsigned r = 0; r < c.rows; ++r) c.out[r * c.stride] = 0;
        return 1;
    }
    case 17:
        return f_prefixed(acm, true, Tail::OneBit, col);
    case 18:
        return f_prefixed(acm, false, Tail::OneBit, col);
    case 19:
        return f_grouped<5, 3, 1, mul_3x3>(acm, col);
    case 20:
        return f_prefixed(acm, true, Tail::TwoBitNear, col);
    case 21:
        return f_prefixed(acm, false, Tail::TwoBitNear, col);
    case 22:
        return f_grouped<7, 3, 2, mul_3x5>(acm, col);
    case 23:
        return f_prefixed(acm, true, Tail::NearOrFar, col);
    case 24:
        return f_prefixed(acm, false, Tail::NearOrFar, col);
    case 26:
        return f_prefixed(acm, true, Tail::ThreeBit, col);
    case 27:
        return f_prefixed(acm, false, Tail::ThreeBit, col);
    case 29:
        return f_grouped<7, 2, 5, mul_2x11>(acm, col);
    }
    if (code >= 3 && code <= 16) return f_linear(acm, static_cast<unsigned>(code), col);
    return ACM_ERR_CORRUPT;
}

int unpack_column_window(ACMStream *acm, int code, unsigned col, uint64_t *pos) {
    Window win{acm->in_buf, *pos};
    const Rows c{acm->block + col, acm->hdr.col_count, acm->hdr.row_count};
    const int r = code_level(static_cast<uint32_t>(code)) <= acm->amp_power
                      ? w_unpack(win, code, c, OwnStep{acm->amp_steps[0]})
                      : w_unpack(win, code, c, AnyLevel{acm});
    *pos = win.pos;
    return r;
}

} // namespace acm_detail
