#include "sources/memory_io.h"

#include <algorithm>
#include <cstring>

namespace sources {
namespace {

MemoryInput &inputOf(void *handle) {
    return *static_cast<MemoryInput *>(handle);
}

size_t lengthOf(const MemoryInput &input) {
    return input.bytes ? input.bytes->size() : 0;
}

} // namespace

size_t read_func(void *destination, size_t size, size_t count, void *handle) {
    MemoryInput &input = inputOf(handle);
    const int64_t offset = input.offset;
    const size_t length = lengthOf(input);
    if (offset < 0 || static_cast<uint64_t>(offset) >= length) return 0;
    const size_t left = length - static_cast<size_t>(offset);
    const size_t want = count != 0 && size > SIZE_MAX / count ? SIZE_MAX : size * count;
    const size_t k = std::min(want, left);
    std::memcpy(destination, input.bytes->data() + offset, k);
    input.offset = offset + static_cast<int64_t>(k);
    return k;
}

int seek_func(void *handle, int64_t offset, int whence) {
    MemoryInput &input = inputOf(handle);
    int64_t base = 0;
    switch (whence) {
    case 0:
        base = 0;
        break;
    case 1:
        base = input.offset;
        break;
    case 2:
        base = static_cast<int64_t>(lengthOf(input));
        break;
    default:
        return 0;
    }
    // As fmemopen's stream: the data cannot grow, so a position outside it is refused. On a
    // damaged length libvorbisfile's page search computes positions far past the end, and
    // would step back from there a chunk at a time, reading nothing, for ever.
    int64_t position = 0;
    if (__builtin_add_overflow(base, offset, &position) || position < 0 ||
        static_cast<uint64_t>(position) > lengthOf(input))
        return -1;
    input.offset = position;
    return 0;
}

// Nothing to release here: the source keeps its bytes.
int close_func(void *) {
    return 0;
}

long tell_func(void *handle) {
    return static_cast<long>(inputOf(handle).offset);
}

} // namespace sources
