#pragma once

// The decoded samples of a stream written by support::writeACM, computed directly from the
// blocks' indices with a plain column-by-column inverse transform, for checking the decoder.

#include "tests/support/acm_writer.h"

#include <algorithm>
#include <vector>

namespace acmtest {

inline int32_t wrapped(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

inline void referenceJuggle(int32_t *w, int32_t *q, unsigned L, unsigned R) {
    for (unsigned i = 0; i < L; ++i) {
        int64_t r0 = w[2 * i], r1 = w[2 * i + 1];
        for (unsigned t = 0; t < R / 2; ++t) {
            int32_t &a = q[2 * t * L + i];
            int32_t &b = q[(2 * t + 1) * L + i];
            const int64_t oa = a, ob = b;
            a = wrapped(r0 + 2 * r1 + oa);
            b = wrapped(2 * oa - r1 - ob);
            r0 = oa;
            r1 = ob;
        }
        w[2 * i] = wrapped(r0);
        w[2 * i + 1] = wrapped(r1);
    }
}

// Runs the transform over one block with the carried state.
inline void referenceTransform(std::vector<int32_t> &block, std::vector<int32_t> &carry,
                               unsigned shift, unsigned rows) {
    if (shift == 0) return;
    const unsigned cols = 1u << shift;
    const unsigned stepRows = shift > 9 ? 1 : (2048u >> shift) - 2;
    for (unsigned first = 0; first < rows; first += stepRows) {
        const unsigned n = std::min(stepRows, rows - first);
        int32_t *q = block.data() + first * cols;
        int32_t *w = carry.data();
        unsigned L = cols / 2, R = 2 * n;
        referenceJuggle(w, q, L, R);
        for (unsigned i = 0; i < R; ++i) q[i * L] = wrapped(int64_t{q[i * L]} + 1);
        w += 2 * L;
        while (L > 1) {
            L /= 2;
            R *= 2;
            referenceJuggle(w, q, L, R);
            w += 2 * L;
        }
    }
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
        referenceTransform(block, carry, shift, rows);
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
