#pragma once

// Input operations over a memory source's own bytes; the handle is the ACMData itself, whose
// dataOffset is the read position. The ACM decoder and libvorbisfile both read through them.

#include "acm/acm.h"

#include <cstddef>
#include <cstdint>

namespace sources {

// Copies up to size * count bytes from the read position and returns the bytes copied (not
// items); 0 once the position is at or past the end, or before the start.
size_t read_func(void *destination, size_t size, size_t count, void *source);
// whence 0 sets the position, 1 moves it, 2 sets it from the end; any other whence changes
// nothing. No range is enforced: a position outside the data just reads nothing. Returns 0, or
// -1 when the new position would not fit in 64 bits.
int seek_func(void *source, int64_t offset, int whence);
// The bytes belong to the source, so there is nothing to close.
int close_func(void *source);
long tell_func(void *source);
int get_length_func(void *source);

// The operations in the decoder's shape.
ACMStreamIO memoryStreamIO();

} // namespace sources
