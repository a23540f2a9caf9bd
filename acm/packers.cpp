#include "acm/packers.h"

#include <algorithm>
#include <array>

namespace acm_detail {
namespace {

enum : uint32_t {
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

// One row's bits in a prefix code, in the order the reader takes them (first bit lowest).
struct Symbol {
    uint32_t value;
    uint32_t length;
};

// The symbols of a prefix code for indices -4..4; unused entries have length 0. In a code with
// a pair symbol, the entry for 0 is the single zero row ("1, 0"); a lone "0" stands for two.
using SymbolTable = std::array<Symbol, 9>;

// The index maps of the unpackers, as bit fields: -1/1 is 0/1; -2,-1,1,2 is 0..3; -3,-2,2,3 is
// 0..3; -4..-1,1..4 is 0..7.
constexpr uint32_t one_bit(int32_t k) {
    return k > 0;
}
constexpr uint32_t near2(int32_t k) {
    return static_cast<uint32_t>(k < 0 ? k + 2 : k + 1);
}
constexpr uint32_t far2(int32_t k) {
    return static_cast<uint32_t>(k < 0 ? k + 3 : k);
}
constexpr uint32_t three_bit(int32_t k) {
    return static_cast<uint32_t>(k < 0 ? k + 4 : k + 3);
}

// A nonzero row is "1" (or "1, 1" in a code with a pair symbol) followed by tail(k), for the
// indices up to widest in magnitude.
template <typename Tail>
constexpr SymbolTable make_table(bool pairZero, int32_t widest, Tail tail) {
    SymbolTable t{};
    const Symbol lead = pairZero ? Symbol{0b11, 2} : Symbol{0b1, 1};
    t[4] = pairZero ? Symbol{0b01, 2} : Symbol{0, 1};
    for (int32_t k = -widest; k <= widest; ++k) {
        if (k == 0) continue;
        const Symbol s = tail(k);
        t[static_cast<size_t>(k + 4)] = {lead.value | s.value << lead.length,
                                         lead.length + s.length};
    }
    return t;
}

constexpr Symbol tail_1bit(int32_t k) {
    return {one_bit(k), 1};
}
constexpr Symbol tail_2bit(int32_t k) {
    return {near2(k), 2};
}
constexpr Symbol tail_near_far(int32_t k) {
    return k == 1 || k == -1 ? Symbol{one_bit(k) << 1, 2} : Symbol{1 | far2(k) << 1, 3};
}
constexpr Symbol tail_3bit(int32_t k) {
    return {three_bit(k), 3};
}

constexpr SymbolTable kTableK13 = make_table(true, 1, tail_1bit);
constexpr SymbolTable kTableK12 = make_table(false, 1, tail_1bit);
constexpr SymbolTable kTableK24 = make_table(true, 2, tail_2bit);
constexpr SymbolTable kTableK23 = make_table(false, 2, tail_2bit);
constexpr SymbolTable kTableK35 = make_table(true, 3, tail_near_far);
constexpr SymbolTable kTableK34 = make_table(false, 3, tail_near_far);
constexpr SymbolTable kTableK45 = make_table(true, 4, tail_3bit);
constexpr SymbolTable kTableK44 = make_table(false, 4, tail_3bit);

// "1, 1, 0, x" for +-1 and "1, 1, 1, xx" for +-2, +-3 in k35.
static_assert(kTableK35[5].value == 0b1011 && kTableK35[5].length == 4);
static_assert(kTableK35[1].value == 0b00111 && kTableK35[1].length == 5);
static_assert(kTableK12[3].value == 0b01 && kTableK44[8].value == 0b1111);

const SymbolTable *prefix_table(uint32_t code) {
    switch (code) {
    case kK13:
        return &kTableK13;
    case kK12:
        return &kTableK12;
    case kK24:
        return &kTableK24;
    case kK23:
        return &kTableK23;
    case kK35:
        return &kTableK35;
    case kK34:
        return &kTableK34;
    case kK45:
        return &kTableK45;
    case kK44:
        return &kTableK44;
    default:
        return nullptr;
    }
}

bool has_pair_zero(uint32_t code) {
    return code == kK13 || code == kK24 || code == kK35 || code == kK45;
}

// Grouped codes: field width, rows per field, digit base.
struct Grouping {
    uint32_t fieldBits, group, base;
};

Grouping grouping(uint32_t code) {
    switch (code) {
    case kT15:
        return {5, 3, 3};
    case kT27:
        return {7, 3, 5};
    default:
        return {7, 2, 11};
    }
}

void write_prefixed(BitWriter &out, const SymbolTable &table, bool pairZero,
                    const ColumnIndices &c) {
    for (unsigned r = 0; r < c.rows; ++r) {
        const int32_t k = c[r];
        // The pair symbol also ends a column whose last row is zero.
        if (pairZero && k == 0 && (r + 1 == c.rows || c[r + 1] == 0)) {
            out.put(0, 1);
            ++r;
            continue;
        }
        const Symbol s = table[static_cast<size_t>(k + 4)];
        out.put(s.value, s.length);
    }
}

void write_grouped(BitWriter &out, Grouping g, const ColumnIndices &c) {
    const int32_t half = static_cast<int32_t>(g.base / 2);
    for (unsigned r = 0; r < c.rows; r += g.group) {
        uint32_t field = 0;
        // Digits past the last row are dropped by the reader; they are written as index 0.
        for (unsigned i = g.group; i-- > 0;) {
            const int32_t k = r + i < c.rows ? c[r + i] : 0;
            field = field * g.base + static_cast<uint32_t>(k + half);
        }
        out.put(field, g.fieldBits);
    }
}

uint32_t linear_width(int32_t low, int32_t high) {
    uint32_t w = 3;
    while (w < 16 && (low < -(1 << (w - 1)) || high > (1 << (w - 1)) - 1)) ++w;
    return w;
}

// What the choice of a column's code needs: its index range, its rows by magnitude 0..4, and
// what its zero rows cost in a code with a pair symbol (a run of z zeros takes z / 2 pair
// symbols and, for odd z, a single zero: two bits, or one at the column's end).
struct ColumnStats {
    std::vector<int32_t> low, high;
    std::vector<uint32_t> n[5];
    std::vector<uint32_t> run, pairZeros;

    void reset(unsigned cols) {
        low.assign(cols, 0);
        high.assign(cols, 0);
        for (auto &v : n) v.assign(cols, 0);
        run.assign(cols, 0);
        pairZeros.assign(cols, 0);
    }
};

Packing cheapest(const ColumnStats &st, unsigned j, uint32_t rows) {
    const int32_t low = st.low[j], high = st.high[j];
    if (low == 0 && high == 0) return {kZero, 0};
    const uint32_t n0 = st.n[0][j], n1 = st.n[1][j], n2 = st.n[2][j], n3 = st.n[3][j],
                   n4 = st.n[4][j], pairZeros = st.pairZeros[j];
    const uint32_t widest = static_cast<uint32_t>(std::max(-low, high));
    Packing best{linear_width(low, high), 0};
    best.bits = best.code * rows;
    const auto consider = [&best](uint32_t code, uint32_t bits) {
        if (bits < best.bits) best = {code, bits};
    };
    if (widest <= 5) consider(kT37, 7 * ((rows + 1) / 2));
    if (widest <= 4) {
        const uint32_t nonzero = n1 + n2 + n3 + n4;
        consider(kK44, n0 + 4 * nonzero);
        consider(kK45, pairZeros + 5 * nonzero);
    }
    if (widest <= 3) {
        consider(kK34, n0 + 3 * n1 + 4 * (n2 + n3));
        consider(kK35, pairZeros + 4 * n1 + 5 * (n2 + n3));
    }
    if (widest <= 2) {
        consider(kT27, 7 * ((rows + 2) / 3));
        consider(kK23, n0 + 3 * (n1 + n2));
        consider(kK24, pairZeros + 4 * (n1 + n2));
    }
    if (widest <= 1) {
        consider(kT15, 5 * ((rows + 2) / 3));
        consider(kK12, n0 + 2 * n1);
        consider(kK13, pairZeros + 3 * n1);
    }
    return best;
}

} // namespace

void choose_packings(const int32_t *block, unsigned cols, unsigned rows, BlockPacking &out) {
    thread_local ColumnStats st;
    st.reset(cols);
    // Row by row, so that the loops over the columns vectorize.
    for (unsigned r = 0; r < rows; ++r) {
        const int32_t *row = block + size_t{r} * cols;
        for (unsigned j = 0; j < cols; ++j) {
            const int32_t k = row[j];
            st.low[j] = std::min(st.low[j], k);
            st.high[j] = std::max(st.high[j], k);
            const uint32_t m = static_cast<uint32_t>(k < 0 ? -k : k);
            for (uint32_t a = 0; a < 5; ++a) st.n[a][j] += m == a;
            const uint32_t run = st.run[j];
            st.pairZeros[j] += m != 0 ? run / 2 + 2 * (run & 1) : 0;
            st.run[j] = m != 0 ? 0 : run + 1;
        }
    }
    out.columns.resize(cols);
    out.low = out.high = 0;
    out.bits = 0;
    for (unsigned j = 0; j < cols; ++j) {
        const uint32_t run = st.run[j];
        st.pairZeros[j] += run / 2 + (run & 1);
        out.columns[j] = cheapest(st, j, rows);
        out.bits += out.columns[j].bits;
        out.low = std::min(out.low, st.low[j]);
        out.high = std::max(out.high, st.high[j]);
    }
}

void write_column(BitWriter &out, uint32_t code, const ColumnIndices &c) {
    if (code == kZero) return;
    if (code >= 3 && code <= 16) {
        const int32_t middle = 1 << (code - 1);
        for (unsigned r = 0; r < c.rows; ++r) out.put(static_cast<uint32_t>(c[r] + middle), code);
        return;
    }
    if (const SymbolTable *table = prefix_table(code)) {
        write_prefixed(out, *table, has_pair_zero(code), c);
        return;
    }
    write_grouped(out, grouping(code), c);
}

} // namespace acm_detail
