/*
 * Packs header and block descriptions into ACM streams, bit by bit through one BitWriter. codeInfo
 * is the single table of how a column code is packed; acmCodeRange derives the index limits from
 * it and writeACMBlock the bit layout, so a change to a code belongs there. writeACM and
 * encodeLosslessACM put the optional WAVC header first, then the ACM header, then the blocks.
 * Nothing aligns the blocks: each starts at the bit where the one before it ended.
 */
#include "tests/support/acm_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace support {

// A zero byte is appended whenever bits_ reaches a multiple of 8, so back() is the byte being
// filled. put(5, 3) followed by put(1, 5) gives the single byte 0x0D. Value bits above the given
// width are dropped without an error.
void BitWriter::put(uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i, ++bits_) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(1u << (bits_ % 8));
    }
}

// Going through put keeps this correct at any bit position; off a byte boundary, each byte is
// split over two.
void BitWriter::putBytes(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) put(b, 8);
}

namespace {

enum class Kind { Zero, Bad, Linear, Prefix, Grouped };

// Prefix codes: whether a single 0 bit stands for two zero rows, and the layout of nonzero
// indices (1-bit near, 2-bit near, near/far, 3-bit).
enum class Prefix { Near1, Near2, NearFar, Bits3 };

struct CodeInfo {
    Kind kind;
    Prefix prefix = Prefix::Near1;
    bool pairZero = false;  // prefix codes: "0" gives two zero rows
    unsigned fieldBits = 0; // grouped codes
    unsigned group = 0;     // grouped codes: rows per field
    unsigned base = 0;      // grouped codes: digit base
};

CodeInfo codeInfo(uint32_t code) {
    switch (code) {
    case 0:
        return {Kind::Zero};
    case 17:
        return {Kind::Prefix, Prefix::Near1, true};
    case 18:
        return {Kind::Prefix, Prefix::Near1, false};
    case 19:
        // Near1 and false only fill the positions before the grouped fields. The field must hold
        // base to the power of group: 27 values in 5 bits here, 125 in 7 for code 22, 121 in 7 for
        // code 29.
        return {Kind::Grouped, Prefix::Near1, false, 5, 3, 3};
    case 20:
        return {Kind::Prefix, Prefix::Near2, true};
    case 21:
        return {Kind::Prefix, Prefix::Near2, false};
    case 22:
        return {Kind::Grouped, Prefix::Near1, false, 7, 3, 5};
    case 23:
        return {Kind::Prefix, Prefix::NearFar, true};
    case 24:
        return {Kind::Prefix, Prefix::NearFar, false};
    case 26:
        return {Kind::Prefix, Prefix::Bits3, true};
    case 27:
        return {Kind::Prefix, Prefix::Bits3, false};
    case 29:
        return {Kind::Grouped, Prefix::Near1, false, 7, 2, 11};
    default:
        // For linear codes the code number is also the bit width of an index.
        return {code >= 3 && code <= 16 ? Kind::Linear : Kind::Bad};
    }
}

// The bits after the leading 1 of a nonzero index (and the 1, 0 of a lone zero for pair codes).
void putPrefixed(BitWriter &out, Prefix prefix, bool pairZero, int32_t index) {
    // For pair codes this 1 only rules out the double zero, and a second bit then tells a lone
    // zero (0) from a nonzero index (1). Other codes need no second bit.
    out.put(1, 1);
    if (index == 0) {
        // Only codes with a pair symbol reach here with a zero: "1, 0" is their single zero.
        out.put(0, 1);
        return;
    }
    if (pairZero) out.put(1, 1);
    const uint32_t sign = index > 0;
    const uint32_t mag = static_cast<uint32_t>(index > 0 ? index : -index);
    switch (prefix) {
    case Prefix::Near1:
        out.put(sign, 1);
        break;
    case Prefix::Near2:
        // Nonzero indices are numbered in ascending order with 0 left out: -2, -1, 1, 2 become 0,
        // 1, 2, 3.
        out.put(sign ? mag + 1 : 2 - mag, 2);
        break;
    case Prefix::NearFar:
        // One bit selects the distance, so -1 and 1 need one more bit and the rest two: -3, -2, 2,
        // 3 become 0, 1, 2, 3.
        out.put(mag == 1 ? 0 : 1, 1);
        if (mag == 1)
            out.put(sign, 1);
        else
            out.put(sign ? mag : 3 - mag, 2);
        break;
    case Prefix::Bits3:
        // Same numbering over eight values: -4 to -1 become 0 to 3, and 1 to 4 become 4 to 7.
        out.put(sign ? mag + 3 : 4 - mag, 3);
        break;
    }
}

} // namespace

std::pair<int32_t, int32_t> acmCodeRange(uint32_t code) {
    const CodeInfo info = codeInfo(code);
    switch (info.kind) {
    case Kind::Zero:
    case Kind::Bad:
        return {0, 0};
    case Kind::Linear:
        // One more value below zero than above: code 3 gives -4 to 3, and code 16 the full int16_t
        // range.
        return {-(1 << (code - 1)), (1 << (code - 1)) - 1};
    case Kind::Grouped: {
        // The bases are odd, so the digits centre on zero: base 5 gives -2 to 2.
        const int32_t half = static_cast<int32_t>(info.base / 2);
        return {-half, half};
    }
    case Kind::Prefix:
        switch (info.prefix) {
        case Prefix::Near1:
            return {-1, 1};
        case Prefix::Near2:
            return {-2, 2};
        case Prefix::NearFar:
            return {-3, 3};
        case Prefix::Bits3:
            return {-4, 4};
        }
    }
    return {0, 0};
}

// The widths add up to 112 bits, so the first block starts on a byte boundary. Values too large
// for their field are cut: a rowCount of 4096 is written as 0.
void writeACMHeader(BitWriter &out, const ACMHeader &h) {
    out.put(h.signature, 24);
    out.put(h.version, 8);
    out.put(h.valueTotal & 0xffff, 16);
    out.put(h.valueTotal >> 16, 16);
    out.put(h.channels, 16);
    out.put(h.sampleRate, 16);
    // These two share one 16-bit word with colShift in the low bits: shift 0 and 32 rows give
    // 0x0200, stored as 00 02.
    out.put(h.colShift, 4);
    out.put(h.rowCount, 12);
}

void writeWAVCHeader(BitWriter &out, const WAVCHeader &h) {
    out.putBytes(h.tag);
    out.putBytes(h.versionText);
    out.put(h.unused0, 32);
    out.put(h.unused1, 32);
    out.put(h.headerLength, 16);
    out.put(h.headerLengthHigh, 16);
    out.put(h.channels, 16);
    out.put(h.bitsPerSample, 16);
    out.put(h.sampleRate, 32);
}

// The number of columns is not checked against the header's colShift; the caller keeps them in
// step. When a column is rejected, the block's earlier columns and this column's code are already
// in out.
void writeACMBlock(BitWriter &out, const ACMBlock &block, uint32_t rowCount) {
    out.put(block.p, 4);
    out.put(block.s, 16);
    for (size_t j = 0; j < block.columns.size(); ++j) {
        const ACMColumn &col = block.columns[j];
        const CodeInfo info = codeInfo(col.code);
        out.put(col.code, 5);
        if (info.kind == Kind::Bad) continue;
        const std::vector<int32_t> &idx = col.indices;
        // Code 0 with indices given goes on to the checks below, where its range {0, 0} rejects
        // anything but zeros.
        if (info.kind == Kind::Zero && idx.empty()) continue;
        if (idx.size() != rowCount)
            throw std::invalid_argument("column " + std::to_string(j) + " has " +
                                        std::to_string(idx.size()) + " indices for " +
                                        std::to_string(rowCount) + " rows");
        // Without this check put would cut an oversized index to a different valid one: code 3
        // with index 4 would give 8, whose low 3 bits are those of index -4.
        const auto [lo, hi] = acmCodeRange(col.code);
        for (int32_t v : idx)
            if (v < lo || v > hi)
                throw std::invalid_argument("index " + std::to_string(v) + " does not fit code " +
                                            std::to_string(col.code));
        switch (info.kind) {
        case Kind::Zero:
        case Kind::Bad:
            break;
        case Kind::Linear:
            // The offset makes the lowest index 0: for code 3, -4 is written as 0 and 3 as 7.
            for (int32_t v : idx)
                out.put(static_cast<uint32_t>(v + (1 << (col.code - 1))), col.code);
            break;
        case Kind::Prefix:
            for (size_t r = 0; r < idx.size(); ++r) {
                // Code 17 with rows 0, 0, 0, 1 writes 0 for the first two, then 1 0 for the lone
                // zero, then 1 1 1. The end test must come before idx[r + 1] is read.
                if (idx[r] == 0 && (!info.pairZero || r + 1 == idx.size() || idx[r + 1] == 0)) {
                    out.put(0, 1);
                    // Skips the second zero of the pair. On the last row this steps past the end,
                    // and the symbol's second zero belongs to no row.
                    if (info.pairZero) ++r;
                    continue;
                }
                putPrefixed(out, info.prefix, info.pairZero, idx[r]);
            }
            break;
        case Kind::Grouped:
            // Each group of rows becomes one number whose first row is the lowest digit. Code 19
            // with rows 1, 0, -1 has digits 2, 1, 0, so the field is 2 + 1 * 3 + 0 * 9 = 5.
            for (size_t r = 0; r < idx.size(); r += info.group) {
                const int32_t half = static_cast<int32_t>(info.base / 2);
                uint32_t field = 0, scale = 1;
                for (size_t i = 0; i < info.group; ++i, scale *= info.base) {
                    // Rows missing from the last group count as index 0, which is digit half and
                    // not digit 0.
                    const int32_t v = r + i < idx.size() ? idx[r + i] : 0;
                    field += static_cast<uint32_t>(v + half) * scale;
                }
                out.put(field, info.fieldBits);
            }
            break;
        }
    }
}

std::vector<uint8_t> writeACM(const ACMFile &file) {
    BitWriter out;
    if (file.wavc) writeWAVCHeader(out, *file.wavc);
    writeACMHeader(out, file.header);
    for (const ACMBlock &b : file.blocks) writeACMBlock(out, b, file.header.rowCount);
    return out.bytes();
}

ACMBlock randomACMBlock(uint32_t colShift, uint32_t rowCount, std::span<const uint32_t> codes,
                        std::mt19937 &rng) {
    // With no codes, the upper bound of pick below would wrap around.
    if (codes.empty()) throw std::invalid_argument("randomACMBlock: no codes");
    ACMBlock block;
    // The order of the draws from rng is part of the result: moving or adding one changes the
    // blocks that a given seed produces.
    block.s = std::uniform_int_distribution<uint32_t>(1, 64)(rng);
    int32_t widest = 0;
    std::bernoulli_distribution zero(0.5);
    std::uniform_int_distribution<size_t> pick(0, codes.size() - 1);
    for (uint32_t j = 0; j < (1u << colShift); ++j) {
        ACMColumn col{codes[pick(rng)], std::vector<int32_t>(rowCount)};
        const auto [lo, hi] = acmCodeRange(col.code);
        // Taken from the range of the code, not from the indices drawn. hi + 1 counts because 2^p
        // itself lies outside the positive side: code 17 has a highest index of 1, so it needs p =
        // 1.
        widest = std::max({widest, -lo, hi + 1});
        std::uniform_int_distribution<int32_t> value(lo, hi);
        for (int32_t &v : col.indices) v = zero(rng) ? 0 : value(rng);
        if (codeInfo(col.code).kind == Kind::Bad) col.indices.clear();
        block.columns.push_back(std::move(col));
    }
    while ((1 << block.p) < widest) ++block.p;
    return block;
}

std::vector<uint8_t> randomPackedACM(uint64_t frames, uint32_t rate, uint32_t colShift,
                                     uint32_t rowCount, std::span<const uint32_t> codes,
                                     uint32_t seed) {
    ACMFile file;
    file.header.valueTotal = static_cast<uint32_t>(frames * 2);
    file.header.channels = 2;
    file.header.sampleRate = rate;
    file.header.colShift = colShift;
    file.header.rowCount = rowCount;
    std::mt19937 rng(seed);
    // Must not be 0, or the loop below never advances. The last block is written whole: 100 frames
    // are 200 values, which take two blocks of 128.
    const uint32_t blockValues = rowCount << colShift;
    for (uint32_t done = 0; done < file.header.valueTotal; done += blockValues)
        file.blocks.push_back(randomACMBlock(colShift, rowCount, codes, rng));
    return writeACM(file);
}

std::vector<uint8_t> encodeLosslessACM(const std::vector<int16_t> &interleaved, uint32_t channels,
                                       uint32_t rate, bool wavc, uint32_t rowCount) {
    // 4095 is the most that the header's 12-bit row field can hold.
    if (interleaved.empty() || channels == 0 || rowCount == 0 || rowCount > 4095)
        throw std::invalid_argument("encodeLosslessACM: empty input, 0 channels or bad rowCount");
    ACMFile file;
    if (wavc) {
        file.wavc.emplace();
        file.wavc->channels = channels;
        file.wavc->sampleRate = rate;
    }
    file.header.valueTotal = static_cast<uint32_t>(interleaved.size());
    file.header.channels = channels;
    file.header.sampleRate = rate;
    file.header.colShift = 0;
    file.header.rowCount = rowCount;
    BitWriter out;
    if (file.wavc) writeWAVCHeader(out, *file.wavc);
    writeACMHeader(out, file.header);
    // One column matches colShift 0, and code 16 accepts any int16_t, so no sample can fail the
    // range check. The block is reused for each round.
    ACMBlock block{15, 1, {ACMColumn{16, std::vector<int32_t>(rowCount)}}};
    for (size_t start = 0; start < interleaved.size(); start += rowCount) {
        std::vector<int32_t> &rows = block.columns[0].indices;
        // Every row is set each time, so the padding cannot keep samples of the previous block:
        // 2500 samples in blocks of 1024 end with 572 zeros.
        for (size_t r = 0; r < rowCount; ++r)
            rows[r] = start + r < interleaved.size() ? interleaved[start + r] : 0;
        writeACMBlock(out, block, rowCount);
    }
    return out.bytes();
}

std::vector<uint8_t> corruptBlockBetweenTwoGoodOnes() {
    ACMFile file;
    file.header.colShift = 0;
    file.header.rowCount = 32;
    file.header.valueTotal = 64;
    std::vector<int32_t> tone(32);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int32_t>(i % 8) - 4;
    const ACMBlock good{3, 1000, {ACMColumn{16, tone}}};
    // The middle block is just 25 bits: p, s and the column code. The next good block follows
    // directly after them.
    file.blocks = {good, {3, 1000, {ACMColumn{1, {}}}}, good};
    return writeACM(file);
}

} // namespace support
