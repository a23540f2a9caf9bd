#include "acm/packers.h"
#include "acm/column_codes.h"

#include <algorithm>
#include <array>

namespace acm_detail {
namespace {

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

// A nonzero row's tail, for each kind of tail.
constexpr Symbol tail_symbol(PrefixTail tail, int32_t k) {
    switch (tail) {
    case PrefixTail::OneBit:
        return {one_bit(k), 1};
    case PrefixTail::TwoBitNear:
        return {near2(k), 2};
    case PrefixTail::NearOrFar:
        return k == 1 || k == -1 ? Symbol{one_bit(k) << 1, 2} : Symbol{1 | far2(k) << 1, 3};
    case PrefixTail::ThreeBit:
        break;
    }
    return {three_bit(k), 3};
}

// The symbols of every prefix code, indexed by the column code.
constexpr std::array<SymbolTable, 32> make_symbol_tables() {
    std::array<SymbolTable, 32> tables{};
    for (size_t code = 0; code < tables.size(); ++code) {
        const ColumnCode &c = column_codes[code];
        if (c.kind == ColumnKind::Prefixed)
            tables[code] =
                make_table(c.pair_zero, c.high, [&c](int32_t k) { return tail_symbol(c.tail, k); });
    }
    return tables;
}

constexpr std::array<SymbolTable, 32> symbol_tables = make_symbol_tables();

// "1, 1, 0, x" for +-1 and "1, 1, 1, xx" for +-2, +-3 in k35.
static_assert(symbol_tables[kK35][5].value == 0b1011 && symbol_tables[kK35][5].length == 4);
static_assert(symbol_tables[kK35][1].value == 0b00111 && symbol_tables[kK35][1].length == 5);
static_assert(symbol_tables[kK12][3].value == 0b01 && symbol_tables[kK44][8].value == 0b1111);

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

void write_grouped(BitWriter &out, const ColumnCode &g, const ColumnIndices &c) {
    for (unsigned r = 0; r < c.rows; r += g.group) {
        uint32_t field = 0;
        // Digits past the last row are dropped by the reader; they are written as index 0.
        for (unsigned i = g.group; i-- > 0;) {
            const int32_t k = r + i < c.rows ? c[r + i] : 0;
            field = field * g.base + static_cast<uint32_t>(k - g.low);
        }
        out.put(field, g.bits);
    }
}

// The counts of a block's columns, gathered row by row (a run of z zeros takes z / 2 pair symbols
// and, for odd z, a single zero: two bits, or one at the column's end).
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

// One column's index range, its rows by magnitude 0..4, and what its zero rows cost in a code
// with a pair symbol.
struct Counts {
    int32_t low = 0, high = 0;
    uint32_t n[5] = {};
    uint32_t pairZeros = 0;
};

// The bits of a column's data in a prefixed or grouped code that holds its indices.
uint32_t packed_bits(uint32_t code, const Counts &counts, uint32_t rows) {
    const ColumnCode &c = column_codes[code];
    if (c.kind == ColumnKind::Grouped) return c.bits * ((rows + c.group - 1) / c.group);
    const SymbolTable &symbols = symbol_tables[code];
    uint32_t bits = c.pair_zero ? counts.pairZeros : counts.n[0];
    for (int32_t m = 1; m <= c.high; ++m) bits += counts.n[m] * symbols[4 + m].length;
    return bits;
}

Packing cheapest(const Counts &counts, uint32_t rows) {
    const int32_t low = counts.low, high = counts.high;
    if (low == 0 && high == 0) return {kZero, 0};
    const int32_t widest = std::max(-low, high);
    Packing best{linear_width(low, high), 0};
    best.bits = best.code * rows;
    // On a tie the code earlier in this list is taken.
    for (const uint32_t code : {kT37, kK44, kK45, kK34, kK35, kT27, kK23, kK24, kT15, kK12, kK13}) {
        if (widest > column_codes[code].high) continue;
        const uint32_t bits = packed_bits(code, counts, rows);
        if (bits < best.bits) best = {code, bits};
    }
    return best;
}

constexpr int32_t widest_small() {
    int32_t widest = 0;
    for (const ColumnCode &c : column_codes)
        if (c.kind == ColumnKind::Prefixed || c.kind == ColumnKind::Grouped)
            widest = std::max(widest, c.high);
    return widest;
}
static_assert(widest_small() == kWidestSmall);

} // namespace

uint32_t linear_width(int32_t low, int32_t high) {
    uint32_t w = 3;
    while (w < 16 && (low < -(1 << (w - 1)) || high > (1 << (w - 1)) - 1)) ++w;
    return w;
}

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
        const Counts counts{st.low[j],
                            st.high[j],
                            {st.n[0][j], st.n[1][j], st.n[2][j], st.n[3][j], st.n[4][j]},
                            st.pairZeros[j] + run / 2 + (run & 1)};
        out.columns[j] = cheapest(counts, rows);
        out.bits += out.columns[j].bits;
        out.low = std::min(out.low, st.low[j]);
        out.high = std::max(out.high, st.high[j]);
    }
}

Packing cheapest_packing(const int32_t *column, unsigned rows) {
    Counts counts;
    uint32_t run = 0;
    for (unsigned r = 0; r < rows; ++r) {
        const int32_t k = column[r];
        counts.low = std::min(counts.low, k);
        counts.high = std::max(counts.high, k);
        const uint32_t m = static_cast<uint32_t>(k < 0 ? -k : k);
        if (m < 5) ++counts.n[m];
        counts.pairZeros += m != 0 ? run / 2 + 2 * (run & 1) : 0;
        run = m != 0 ? 0 : run + 1;
    }
    counts.pairZeros += run / 2 + (run & 1);
    return cheapest(counts, rows);
}

void write_column(BitWriter &out, uint32_t code, const ColumnIndices &c) {
    const ColumnCode &packing = column_codes[code];
    switch (packing.kind) {
    case ColumnKind::Zero:
    case ColumnKind::Bad:
        return;
    case ColumnKind::Linear:
        for (unsigned r = 0; r < c.rows; ++r)
            out.put(static_cast<uint32_t>(c[r] - packing.low), packing.bits);
        return;
    case ColumnKind::Prefixed:
        write_prefixed(out, symbol_tables[code], packing.pair_zero, c);
        return;
    case ColumnKind::Grouped:
        write_grouped(out, packing, c);
        return;
    }
}

} // namespace acm_detail
