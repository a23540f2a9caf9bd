#pragma once

// The block's inverse transform, shared by the decoder and the encoder's closed loop.

#include <cstdint>
#include <span>

// Runs the inverse filter in place over one block of row_count << col_shift values (row-major,
// value (r, k) at k + (r << col_shift)), in chunks of rows through col_shift passes. carry holds
// the filter state that runs from block to block, 2 * (1 << col_shift) - 2 entries, and is updated:
// one segment per pass (col_count, col_count / 2, ..., 2 entries), each holding the two values
// carried for each column of that pass, column after column. With col_shift 0 the block is left
// as it is.
void acm_transform_block(int32_t *block, int32_t *carry, uint32_t col_shift, uint32_t row_count);

namespace acm_detail {

// The same filter with the carried state kept as history: each pass's segment holds the last two
// rows that pass saw, in memory order (row R - 2, then row R - 1), which is what the vector passes
// load. The decoder keeps its state this way; the two layouts convert with the functions below.
void transform_block(int32_t *block, int32_t *history, uint32_t col_shift, uint32_t row_count);

// transform_block runs the last of the implementations this processor can run: the portable one
// (SSE2 on x86-64), then one whose wide passes take eight lanes (AVX2).
using TransformFn = void (*)(int32_t *block, int32_t *history, uint32_t col_shift,
                             uint32_t row_count);
std::span<const TransformFn> transform_implementations();
void carry_to_history(const int32_t *carry, int32_t *history, uint32_t col_shift);
void history_to_carry(const int32_t *history, int32_t *carry, uint32_t col_shift);

} // namespace acm_detail
