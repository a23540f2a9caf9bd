#pragma once

// The block's values from its index matrix: the amplitude A(k) of every row's index.
//
// Amplitudes: a block with power p and step s sets A(k) = k * s for -2^p <= k < 2^p; entries
// outside keep what earlier blocks set. So the table is a set of levels (amp_level), each holding
// the step of the last block whose power reached it, and A(k) = k * amp_steps[amp_level(k)].
//
// The index matrix holds each column's row_count indices in a run, column after column; the block
// is row-major, value (r, j) at j + (r << col_shift).

#include "acm/column_codes.h"
#include "acm/stream_state.h"

#include <cstddef>

namespace acm_detail {

inline int32_t amplitude(const ACMStream *acm, int32_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(k) * acm->amp_steps[amp_level(k)]);
}

// Every value of the block as k * step: A(k) for every index within the block's power.
void scale_indices(const int16_t *indices, uint32_t col_shift, uint32_t row_count, uint32_t step,
                   int32_t *block);

// The values of the columns whose codes are among `codes` (one bit per code) through the levels,
// for codes that reach past the block's power.
void level_columns(const ACMStream *acm, uint32_t codes, int32_t *block);

} // namespace acm_detail
