#include "acm/unpackers.h"
#include "acm/bit_reader.h"
#include "acm/column_codes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace acm_detail {
namespace {

// Calls f with 0, 1, 2 and so on. The comma fold fixes that order, which w_prefixed needs because
// each step starts where the one before it stopped.
template <size_t... K, class F> inline void unrolled(std::index_sequence<K...>, F f) {
    (f(K), ...);
}

// ---- The codes' tables, made from the column-code table at compile time --------------------

// A grouped code's fields, each split into its rows' indices (the fourth is 0), and how many
// fields there are: a field past them cannot come from an encoder.
template <uint32_t Code> struct Groups {
    static constexpr ColumnCode code = column_codes[Code];
    static constexpr unsigned valid =
        code.group == 2 ? code.base * code.base : code.base * code.base * code.base;
    std::array<std::array<int16_t, 4>, 1u << code.bits> indices{};

    constexpr Groups() {
        for (unsigned u = 0; u < valid; ++u) {
            unsigned rest = u;
            for (unsigned i = 0; i < code.group; ++i, rest /= code.base)
                indices[u][i] =
                    static_cast<int16_t>(static_cast<int32_t>(rest % code.base) + code.low);
        }
    }
};

template <uint32_t Code> constexpr Groups<Code> groups{};

static_assert(groups<kT27>.indices[124][2] == 2 && groups<kT15>.indices[5][1] == 0 &&
              groups<kT37>.indices[120][1] == 5 && groups<kT37>.valid == 121);

// One symbol of a prefix code: bits taken, rows written (2 for the pair symbol) and the index.
struct Symbol {
    uint8_t bits;
    uint8_t rows;
    int16_t index;
};

// The symbol at the start of `bits` (the next bit lowest), which must hold at least 5 bits.
constexpr Symbol first_symbol(const ColumnCode &c, unsigned bits) {
    const auto bit = [bits](unsigned k) { return (bits >> k) & 1; };
    const auto field = [bits](unsigned k, unsigned n) { return (bits >> k) & ((1u << n) - 1); };
    if (!bit(0)) return {1, static_cast<uint8_t>(c.pair_zero ? 2 : 1), 0};
    if (c.pair_zero && !bit(1)) return {2, 1, 0};
    const unsigned b = c.pair_zero ? 2 : 1;
    switch (c.tail) {
    case PrefixTail::OneBit:
        return {static_cast<uint8_t>(b + 1), 1, static_cast<int16_t>(map_1bit[bit(b)])};
    case PrefixTail::TwoBitNear:
        return {static_cast<uint8_t>(b + 2), 1, static_cast<int16_t>(map_2bit_near[field(b, 2)])};
    case PrefixTail::NearOrFar:
        return bit(b) ? Symbol{static_cast<uint8_t>(b + 3), 1,
                               static_cast<int16_t>(map_2bit_far[field(b + 1, 2)])}
                      : Symbol{static_cast<uint8_t>(b + 2), 1,
                               static_cast<int16_t>(map_1bit[bit(b + 1)])};
    case PrefixTail::ThreeBit:
        break;
    }
    return {static_cast<uint8_t>(b + 3), 1, static_cast<int16_t>(map_3bit[field(b, 3)])};
}

// Every symbol is at most 5 bits.
constexpr unsigned kSymbolBits = 5;
constexpr unsigned kRunBits = 8;
constexpr unsigned kRunRows = 8;

// A prefix code's symbols, one by one (indexed by the next 5 bits) and in runs: the whole symbols
// that the next 8 bits hold, up to 8 rows of them, their indices in rows order (a row of a pair
// symbol that would be the ninth is left to the next run).
template <uint32_t Code> struct Symbols {
    static constexpr ColumnCode code = column_codes[Code];
    std::array<Symbol, 1u << kSymbolBits> one{};
    std::array<std::array<int16_t, kRunRows>, 1u << kRunBits> run_indices{};
    struct Run {
        uint8_t bits;
        uint8_t rows;
    };
    std::array<Run, 1u << kRunBits> runs{};

    constexpr Symbols() {
        for (unsigned i = 0; i < one.size(); ++i) one[i] = first_symbol(code, i);
        for (unsigned i = 0; i < runs.size(); ++i) {
            unsigned bits = 0, rows = 0;
            for (;;) {
                const Symbol s = one[(i >> bits) & ((1u << kSymbolBits) - 1)];
                // A symbol that ends within the 8 bits was read from them alone.
                if (bits + s.bits > kRunBits || rows + s.rows > kRunRows) break;
                run_indices[i][rows] = s.index;
                bits += s.bits;
                rows += s.rows;
            }
            runs[i] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(rows)};
        }
    }
};

template <uint32_t Code> constexpr Symbols<Code> symbols{};

static_assert(symbols<kK45>.one[0b11111].bits == 5 && symbols<kK35>.one[0b11111].index == 3 &&
              symbols<kK12>.one[0b01].index == -1);
// Eight zero bits in k13 are four pair symbols; "1, 1, 0" then "1, 0" in k24 a -2 and a zero.
static_assert(symbols<kK13>.runs[0].rows == 8 && symbols<kK13>.runs[0].bits == 4);
static_assert(symbols<kK24>.runs[0b11010011].rows == 2 &&
              symbols<kK24>.runs[0b11010011].bits == 6 &&
              symbols<kK24>.run_indices[0b11010011][0] == -2);

// ---- Request by request, through the bit reader -------------------------------------------

// Each writes rows first, first + 1, ... of its column.

int f_linear(ACMStream *acm, const ColumnCode &c, int16_t *out, unsigned first) {
    BitCursor bits(acm);
    for (unsigned r = first; r < acm->hdr.row_count; ++r) {
        const int u = bits.get(c.bits);
        if (u < 0) return u;
        out[r] = static_cast<int16_t>(u + c.low);
    }
    return 1;
}

// The index after a nonzero row's lead, with the tail's fields read as single requests. Returns
// 0 or a negative code.
template <unsigned Bits, const int32_t *Map> int mapped(BitCursor &bits, int16_t &index) {
    const int x = bits.get(Bits);
    if (x < 0) return x;
    index = static_cast<int16_t>(Map[x]);
    return 0;
}

int tail_index(PrefixTail tail, BitCursor &bits, int16_t &index) {
    switch (tail) {
    case PrefixTail::OneBit:
        return mapped<1, map_1bit>(bits, index);
    case PrefixTail::TwoBitNear:
        return mapped<2, map_2bit_near>(bits, index);
    case PrefixTail::NearOrFar: {
        const int far = bits.get(1);
        if (far < 0) return far;
        return far ? mapped<2, map_2bit_far>(bits, index) : mapped<1, map_1bit>(bits, index);
    }
    case PrefixTail::ThreeBit:
        break;
    }
    return mapped<3, map_3bit>(bits, index);
}

int f_prefixed(ACMStream *acm, const ColumnCode &c, int16_t *out, unsigned first) {
    const unsigned rows = acm->hdr.row_count;
    BitCursor bits(acm);
    for (unsigned r = first; r < rows; ++r) {
        int b = bits.get(1);
        if (b < 0) return b;
        if (b == 0) {
            out[r] = 0;
            if (c.pair_zero && r + 1 < rows) out[++r] = 0;
            continue;
        }
        if (c.pair_zero) {
            b = bits.get(1);
            if (b < 0) return b;
            if (b == 0) {
                out[r] = 0;
                continue;
            }
        }
        const int e = tail_index(c.tail, bits, out[r]);
        if (e < 0) return e;
    }
    return 1;
}

template <uint32_t Code> int f_grouped(ACMStream *acm, int16_t *out, unsigned first) {
    constexpr ColumnCode c = column_codes[Code];
    const unsigned rows = acm->hdr.row_count;
    BitCursor bits(acm);
    for (unsigned r = first; r < rows; r += c.group) {
        const int u = bits.get(c.bits);
        if (u < 0) return u;
        if (static_cast<unsigned>(u) >= groups<Code>.valid) return ACM_ERR_CORRUPT;
        const auto &indices = groups<Code>.indices[static_cast<unsigned>(u)];
        for (unsigned i = 0; i < c.group && r + i < rows; ++i) out[r + i] = indices[i];
    }
    return 1;
}

template <uint32_t Code> int request_unpacker(ACMStream *acm, int16_t *out, unsigned first) {
    constexpr ColumnCode c = column_codes[Code];
    if constexpr (c.kind == ColumnKind::Zero) {
        std::fill(out + first, out + acm->hdr.row_count, int16_t{0});
        return 1;
    } else if constexpr (c.kind == ColumnKind::Linear) {
        return f_linear(acm, c, out, first);
    } else if constexpr (c.kind == ColumnKind::Prefixed) {
        return f_prefixed(acm, c, out, first);
    } else if constexpr (c.kind == ColumnKind::Grouped) {
        return f_grouped<Code>(acm, out, first);
    } else {
        return ACM_ERR_CORRUPT;
    }
}

// ---- From a 64-bit window over the input buffer -------------------------------------------

// Each reads from bit position pos of buf and writes rows 0, 1, ... of its column until it has
// written `limit` of them (the rows whose bits are sure to lie in the window; a pair symbol may
// write one more) or all `rows`. It returns the position after the bits it took and how many rows
// it wrote, or ACM_ERR_CORRUPT. The position stays in registers: the stores through out cannot
// reach it.

struct Unpacked {
    uint64_t pos;
    int rows;
};

Unpacked w_zero(uint64_t pos, int16_t *out, unsigned rows) {
    // Whole runs of eight, into the slack.
    for (unsigned r = 0; r < rows; r += 8) std::memset(out + r, 0, 16);
    return {pos, static_cast<int>(rows)};
}

template <unsigned Width>
Unpacked w_linear(const uint8_t *buf, uint64_t pos, int16_t *out, unsigned limit) {
    constexpr unsigned per_peek = 57 / Width;
    constexpr uint64_t mask = (uint64_t{1} << Width) - 1;
    constexpr int32_t middle = 1 << (Width - 1);
    unsigned r = 0;
    for (; r + per_peek <= limit; r += per_peek, pos += per_peek * Width) {
        const uint64_t w = peek_window(buf, pos);
        unrolled(std::make_index_sequence<per_peek>{}, [&](size_t k) {
            out[r + k] =
                static_cast<int16_t>(static_cast<int32_t>((w >> (k * Width)) & mask) - middle);
        });
    }
    uint64_t w = peek_window(buf, pos);
    for (; r < limit; ++r, w >>= Width, pos += Width)
        out[r] = static_cast<int16_t>(static_cast<int32_t>(w & mask) - middle);
    return {pos, static_cast<int>(r)};
}

template <uint32_t Code>
Unpacked w_prefixed(const uint8_t *buf, uint64_t pos, int16_t *out, unsigned rows, unsigned limit) {
    const auto &s = symbols<Code>;
    unsigned r = 0;
    // Runs of up to eight rows while eight are left, seven runs to a peek.
    const auto run = [&](uint64_t &w) {
        const unsigned i = static_cast<unsigned>(w & ((1u << kRunBits) - 1));
        std::memcpy(out + r, s.run_indices[i].data(), sizeof s.run_indices[i]);
        w >>= s.runs[i].bits;
        pos += s.runs[i].bits;
        r += s.runs[i].rows;
    };
    constexpr unsigned per_peek = 57 / kRunBits;
    while (r + per_peek * kRunRows <= limit) {
        uint64_t w = peek_window(buf, pos);
        unrolled(std::make_index_sequence<per_peek>{}, [&](size_t) { run(w); });
    }
    while (r + kRunRows <= limit) {
        uint64_t w = peek_window(buf, pos);
        for (unsigned k = 0; k < per_peek && r + kRunRows <= limit; ++k) run(w);
    }
    // Then whole runs that end by the limit, and symbol by symbol; a pair symbol in the last row
    // writes that row only. Fewer than eight rows take at most 40 bits: one peek holds them.
    uint64_t w = peek_window(buf, pos);
    while (r < limit) {
        const unsigned i = static_cast<unsigned>(w & ((1u << kRunBits) - 1));
        if (r + s.runs[i].rows <= limit) {
            run(w);
            continue;
        }
        const Symbol sym = s.one[w & ((1u << kSymbolBits) - 1)];
        w >>= sym.bits;
        pos += sym.bits;
        out[r] = sym.index;
        out[r + 1] = 0;
        r += sym.rows;
    }
    return {pos, static_cast<int>(std::min(r, rows))};
}

template <uint32_t Code>
Unpacked w_grouped(const uint8_t *buf, uint64_t pos, int16_t *out, unsigned rows, unsigned limit) {
    constexpr ColumnCode c = column_codes[Code];
    constexpr uint64_t mask = (uint64_t{1} << c.bits) - 1;
    constexpr unsigned per_peek = 57 / c.bits;
    const auto &g = groups<Code>;
    unsigned r = 0;
    // One field per group; its four indices at once, the fourth going to the next group's first
    // row or the slack.
    const auto group = [&](uint64_t field) {
        const unsigned u = static_cast<unsigned>(field & mask);
        if (u >= g.valid) return false;
        std::memcpy(out + r, g.indices[u].data(), sizeof g.indices[u]);
        r += c.group;
        pos += c.bits;
        return true;
    };
    while (r + per_peek * c.group <= limit) {
        const uint64_t w = peek_window(buf, pos);
        bool valid = true;
        unrolled(std::make_index_sequence<per_peek>{},
                 [&](size_t k) { valid = valid && group(w >> (k * c.bits)); });
        if (!valid) return {pos + c.bits, ACM_ERR_CORRUPT};
    }
    while (r < limit)
        if (!group(peek_window(buf, pos))) return {pos + c.bits, ACM_ERR_CORRUPT};
    return {pos, static_cast<int>(std::min(r, rows))};
}

template <uint32_t Code>
Unpacked window_unpacker(const uint8_t *buf, uint64_t pos, int16_t *out, unsigned rows,
                         unsigned limit) {
    constexpr ColumnCode c = column_codes[Code];
    if constexpr (c.kind == ColumnKind::Zero) {
        return w_zero(pos, out, rows);
    } else if constexpr (c.kind == ColumnKind::Linear) {
        return w_linear<c.bits>(buf, pos, out, limit);
    } else if constexpr (c.kind == ColumnKind::Prefixed) {
        return w_prefixed<Code>(buf, pos, out, rows, limit);
    } else if constexpr (c.kind == ColumnKind::Grouped) {
        return w_grouped<Code>(buf, pos, out, rows, limit);
    } else {
        return {pos, ACM_ERR_CORRUPT};
    }
}

// The unpackers by column code.
template <size_t... Code> constexpr auto request_unpackers(std::index_sequence<Code...>) {
    return std::array<int (*)(ACMStream *, int16_t *, unsigned), sizeof...(Code)>{
        &request_unpacker<Code>...};
}
template <size_t... Code> constexpr auto window_unpackers(std::index_sequence<Code...>) {
    return std::array<Unpacked (*)(const uint8_t *, uint64_t, int16_t *, unsigned, unsigned),
                      sizeof...(Code)>{&window_unpacker<Code>...};
}

constexpr auto by_request = request_unpackers(std::make_index_sequence<column_codes.size()>{});
constexpr auto by_window = window_unpackers(std::make_index_sequence<column_codes.size()>{});

// The rows of a column with this code whose bits lie within `bits` bits, whatever they hold.
unsigned rows_within(uint32_t code, uint64_t bits, unsigned rows) {
    const ColumnCode &c = column_codes[code];
    uint64_t within = rows;
    switch (c.kind) {
    case ColumnKind::Linear:
        within = bits / c.bits;
        break;
    case ColumnKind::Prefixed:
        within = bits / kSymbolBits;
        break;
    case ColumnKind::Grouped:
        within = bits / c.bits * c.group;
        break;
    case ColumnKind::Zero:
    case ColumnKind::Bad:
        break;
    }
    return static_cast<unsigned>(std::min<uint64_t>(within, rows));
}

} // namespace

uint32_t column_bits(uint32_t code, uint32_t rows) {
    const ColumnCode &c = column_codes[code];
    switch (c.kind) {
    case ColumnKind::Linear:
        return c.bits * rows;
    case ColumnKind::Prefixed:
        return kSymbolBits * rows;
    case ColumnKind::Grouped:
        return c.bits * ((rows + c.group - 1) / c.group);
    case ColumnKind::Zero:
    case ColumnKind::Bad:
        break;
    }
    return 0;
}

int unpack_column(ACMStream *acm, uint32_t code, int16_t *out, unsigned first) {
    return by_request[code](acm, out, first);
}

int unpack_window(ACMStream *acm, unsigned first, uint64_t *pos, uint64_t end, uint32_t *codes,
                  unsigned *row) {
    const uint8_t *const buf = acm->in_buf;
    const uint32_t *const column_bits = acm->column_bits;
    uint8_t *const code_of = acm->codes;
    const unsigned rows = acm->hdr.row_count, cols = acm->hdr.col_count;
    const size_t stride = rows;
    int16_t *out = acm->indices + first * stride;
    uint64_t at = *pos;
    uint32_t seen = 0;
    unsigned j = first;
    int r = 0;
    for (; j < cols && at + 5 <= end; ++j, out += stride) {
        const uint32_t code = static_cast<uint32_t>(peek_window(buf, at) & 31);
        const uint64_t left = end - at - 5;
        const unsigned limit = column_bits[code] <= left ? rows : rows_within(code, left, rows);
        if (limit == 0) break;
        code_of[j] = static_cast<uint8_t>(code);
        seen |= 1u << code;
        const Unpacked u = by_window[code](buf, at + 5, out, rows, limit);
        at = u.pos;
        // A column that goes on past the window, or that failed.
        if ((r = u.rows) < static_cast<int>(rows)) break;
        r = 0;
    }
    *pos = at;
    *codes |= seen;
    *row = r > 0 ? static_cast<unsigned>(r) : 0;
    return r < 0 ? r : static_cast<int>(j);
}

} // namespace acm_detail
