#pragma once

// The column unpackers: each reads one column's packed data and writes the amplitude index of
// every row of that column, in order, into the column's run of the block's index matrix
// (acm/amplitudes.h turns the indices into the block's values). The columns are unpacked in
// order, first to last.

#include "acm/stream_state.h"

namespace acm_detail {

// The window unpackers store up to eight indices at once from any row: what they write past a
// column's rows lands in the columns after it, unpacked later, or in this slack after the last.
constexpr uint32_t kIndexSlack = 8;

// Unpacks rows first, first + 1, ... of a column with code `code` into out with the bit reader,
// request by request. Returns 1 when every row is written, or a negative code.
int unpack_column(ACMStream *acm, uint32_t code, int16_t *out, unsigned first);

// The same from a 64-bit window over in_buf at bit position *pos (counted from in_buf[0]), for
// the columns from `first` on, as far as their bits lie below end, which must lie within the bytes
// the bit reader would take as whole words. Stores each column's code and sets its bit in *codes.
// Returns the column where it stopped (col_count after the last) with the rows of it written in
// *row (when they are not 0, its code is read and the rest is the bit reader's), or
// ACM_ERR_CORRUPT; *pos is advanced past the bits taken.
int unpack_window(ACMStream *acm, unsigned first, uint64_t *pos, uint64_t end, uint32_t *codes,
                  unsigned *row);

// Most bits a column of `rows` rows with code `code` takes after the code.
uint32_t column_bits(uint32_t code, uint32_t rows);

} // namespace acm_detail
