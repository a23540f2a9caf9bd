#pragma once

// The column unpackers: each reads one column's packed data and writes an amplitude into every
// row of that column.
//
// Amplitudes: a block with power p and step s sets A(k) = k * s for -2^p <= k < 2^p; entries
// outside keep what earlier blocks set. So the table is a set of levels (amp_level), each holding
// the step of the last block whose power reached it, and A(k) = k * amp_steps[amp_level(k)].

#include "acm/column_codes.h"
#include "acm/stream_state.h"

namespace acm_detail {

inline int32_t amplitude(const ACMStream *acm, int32_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(k) * acm->amp_steps[amp_level(k)]);
}

// Unpacks column `col` with the bit reader, request by request. Returns 1 when every row is
// written, or a negative code.
int unpack_column(ACMStream *acm, int code, unsigned col);

// The same from a 64-bit window over in_buf at bit position *pos (counted from in_buf[0]), for a
// column whose every bit lies within in_fill: at most column_bits_bound bits. Returns 1 or
// ACM_ERR_CORRUPT, *pos advanced past the bits taken.
int unpack_column_window(ACMStream *acm, int code, unsigned col, uint64_t *pos);

// Most bits any column of row_count rows takes after its code.
inline uint64_t column_bits_bound(uint32_t row_count) {
    return uint64_t{16} * row_count;
}

} // namespace acm_detail
