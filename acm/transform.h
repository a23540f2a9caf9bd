#pragma once

// The block's inverse transform, shared by the decoder and the encoder's closed loop.

#include <cstdint>

// Runs the inverse filter in place over one block of row_count << col_shift values (row-major,
// value (r, k) at k + (r << col_shift)), in chunks of rows through col_shift passes. carry holds
// the filter state that runs from block to block, 2 * (1 << col_shift) - 2 entries, and is updated.
// With col_shift 0 the block is left as it is.
void acm_transform_block(int32_t *block, int32_t *carry, uint32_t col_shift, uint32_t row_count);
