#pragma once

// The column packers, the mirror of the unpackers: for each column of a block's amplitude
// indices, the cheapest column code that holds them, and the bits that code writes.

#include "acm/bit_writer.h"

#include <cstdint>
#include <vector>

namespace acm_detail {

struct Packing {
    uint32_t code; // the 5-bit column code
    uint32_t bits; // the column's data after the code
};

// The rows of one column: rows indices, stride apart.
struct ColumnIndices {
    const int32_t *first;
    unsigned stride;
    unsigned rows;

    int32_t operator[](unsigned r) const { return first[r * stride]; }
};

// The cheapest code for each of the block's cols columns (rows rows, row-major); every index must
// lie in -32768..32767. Also gives the smallest and largest index.
struct BlockPacking {
    std::vector<Packing> columns;
    int32_t low = 0, high = 0;
    uint64_t bits = 0; // the columns' data, without their codes
};
void choose_packings(const int32_t *block, unsigned cols, unsigned rows, BlockPacking &out);

// The cheapest code for one column of rows indices in a row.
Packing cheapest_packing(const int32_t *column, unsigned rows);

// The narrowest linear code (3 to 16 bits a row) that holds indices from low to high. A column
// with an index past kWidestSmall in magnitude takes it: no other code holds such an index.
uint32_t linear_width(int32_t low, int32_t high);
constexpr int32_t kWidestSmall = 5;

// Writes the column's data with `code` (not the code itself); the code must hold every index.
void write_column(BitWriter &out, uint32_t code, const ColumnIndices &column);

} // namespace acm_detail
