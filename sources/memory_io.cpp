/*
 * Lets a decoder read a source's bytes in memory as though they were a file. The opaque handle is
 * the ACMData itself, and its data offset serves as the file position: reads advance it, seeks set
 * it and tell reports it. Thin adapters fit the general read and seek to the int arguments of the
 * ACM decoder's table.
 */
#include "sources/memory_io.h"

#include "sources/acm_data.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace sources {
namespace {

ACMData &sourceOf(void *handle) {
    return *static_cast<ACMData *>(handle);
}

size_t lengthOf(const ACMData &source) {
    return source.data() ? source.data()->size() : 0;
}

int acmRead(void *destination, int size, int count, void *source) {
    // Checked before the casts, which would turn a negative number into a huge size_t.
    if (size <= 0 || count <= 0) return 0;
    size_t want = std::min<size_t>(static_cast<size_t>(size) * static_cast<size_t>(count), INT_MAX);
    return static_cast<int>(read_func(destination, 1, want, source));
}

int acmSeek(void *source, int offset, int whence) {
    return seek_func(source, offset, whence);
}

} // namespace

size_t read_func(void *destination, size_t size, size_t count, void *source) {
    ACMData &src = sourceOf(source);
    const int64_t offset = src.dataOffset();
    const size_t length = lengthOf(src);
    // Seeking sets no bounds, so the offset can be negative or past the end; both read as end of
    // data.
    if (offset < 0 || static_cast<uint64_t>(offset) >= length) return 0;
    const size_t left = length - static_cast<size_t>(offset);
    // A product that would overflow becomes SIZE_MAX, which is then cut to the bytes left.
    const size_t want = count != 0 && size > SIZE_MAX / count ? SIZE_MAX : size * count;
    const size_t k = std::min(want, left);
    std::memcpy(destination, src.data()->data() + offset, k);
    src.setDataOffset(offset + static_cast<int64_t>(k));
    return k;
}

int seek_func(void *source, int64_t offset, int whence) {
    ACMData &src = sourceOf(source);
    int64_t base = 0;
    switch (whence) {
    case 0:
        base = 0;
        break;
    case 1:
        base = src.dataOffset();
        break;
    case 2:
        base = static_cast<int64_t>(lengthOf(src));
        break;
    default:
        return 0;
    }
    int64_t position = 0;
    // With 100 bytes, whence 2 and offset -10 give position 90; on overflow the old position
    // stays.
    if (__builtin_add_overflow(base, offset, &position)) return -1;
    src.setDataOffset(position);
    return 0;
}

// Nothing to release here: the source keeps its bytes.
int close_func(void *) {
    return 0;
}

long tell_func(void *source) {
    return static_cast<long>(sourceOf(source).dataOffset());
}

int get_length_func(void *source) {
    return static_cast<int>(std::min<size_t>(lengthOf(sourceOf(source)), INT_MAX));
}

ACMStreamIO memoryStreamIO() {
    return ACMStreamIO{acmRead, acmSeek, close_func, get_length_func};
}

} // namespace sources
