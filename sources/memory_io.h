#pragma once

// Input operations over bytes in memory, for libvorbisfile: the handle is a MemoryInput, whose
// offset is the read position.

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>

namespace sources {

struct MemoryInput {
    base::Bytes bytes;
    int64_t offset = 0;
};

// Copies up to size * count bytes from the read position and returns the bytes copied (not
// items); 0 once the position is at or past the end, or before the start.
size_t read_func(void *destination, size_t size, size_t count, void *input);
// whence 0 sets the position, 1 moves it, 2 sets it from the end; any other whence changes
// nothing. Returns 0, or -1, leaving the position where it was, when the new one would lie
// before the start or past the end of the data.
int seek_func(void *input, int64_t offset, int whence);
// The bytes belong to the source, so there is nothing to close.
int close_func(void *input);
long tell_func(void *input);

} // namespace sources
