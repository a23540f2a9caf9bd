#pragma once

// The decoded samples of a stream written by support::writeACM, computed directly from the
// blocks' indices (no bit parsing) with the reference decoder's plain filter.

#include "tests/support/acm_writer.h"
#include "tests/support/reference_acm.h"

#include <algorithm>
#include <vector>

namespace acmtest {

inline int32_t wrapped(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

inline std::vector<int16_t> referenceDecode(const support::ACMFile &file) {
    const unsigned shift = file.header.colShift, rows = file.header.rowCount;
    const unsigned cols = 1u << shift;
    std::vector<int32_t> carry(2 * cols - 2);
    std::vector<int16_t> out;
    for (const support::ACMBlock &b : file.blocks) {
        std::vector<int32_t> block(rows * cols);
        for (unsigned j = 0; j < cols; ++j)
            for (unsigned r = 0; r < rows; ++r) {
                const auto &idx = b.columns[j].indices;
                block[r * cols + j] = idx.empty() ? 0 : wrapped(int64_t{idx[r]} * b.s);
            }
        support::ReferenceACM::transformBlock(block.data(), carry.data(), shift, rows);
        for (int32_t v : block) out.push_back(static_cast<int16_t>(v >> shift));
    }
    out.resize(std::min<size_t>(out.size(), file.header.valueTotal));
    return out;
}

// A stream of `blocks` random blocks over the given codes, its valueTotal set to all values
// less `shortBy`.
inline support::ACMFile randomFile(unsigned shift, unsigned rows, unsigned blocks,
                                   std::vector<uint32_t> codes, unsigned seed, uint32_t shortBy = 0,
                                   bool wavc = false) {
    std::mt19937 rng(seed);
    support::ACMFile f;
    if (wavc) f.wavc.emplace();
    f.header.colShift = shift;
    f.header.rowCount = rows;
    f.header.valueTotal = (rows << shift) * blocks - shortBy;
    for (unsigned i = 0; i < blocks; ++i)
        f.blocks.push_back(support::randomACMBlock(shift, rows, codes, rng));
    return f;
}

// Every code with an unpacker.
inline const std::vector<uint32_t> kAllCodes = {0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29};

} // namespace acmtest
