#pragma once

// The column unpackers: each reads one column's packed data and writes an amplitude table entry
// into every row of that column.

#include "acm/acm.h"

namespace acm_detail {

// Returns 1 when every row of column `col` is written, or a negative code.
using Filler = int (*)(ACMStream *acm, int code, unsigned col);

// Indexed by the 5-bit column code.
extern const Filler filler_list[32];

} // namespace acm_detail
