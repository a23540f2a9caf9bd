#pragma once

// Where the stream's input comes from: reads through its io into in_own, or, for a stream over
// bytes in memory, the bytes themselves. Either way a read hands out the same bytes at the same
// offsets, in_cap at a time, so the reader's state is the same whatever the input.

#include "acm/stream_state.h"

namespace acm_detail {

// True when the input can be read again from an earlier offset.
bool input_seekable(const ACMStream *acm);

// Moves the input to offset, where the next read begins (in_base says where that is); negative
// when it cannot.
int seek_input(ACMStream *acm, uint32_t offset);

// The read at in_base: points in_buf at up to in_cap bytes of the input and returns how many,
// 0 at the end of the input, or a negative result of io.read.
int read_input(ACMStream *acm);

// Points in_buf at the fill bytes of the input from offset base, as a read from there gives
// them, and moves the input past them. False, with in_buf and the input as they were, when the
// input gives other bytes.
bool reread_input(ACMStream *acm, uint32_t base, uint32_t fill);

} // namespace acm_detail
