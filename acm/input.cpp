#include "acm/input.h"

#include "acm/bit_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace acm_detail {
namespace {

// The fill bytes of memory from base on, in place when the window reader's slack after them
// lies inside the input too, else copied into buffer (which has the slack).
const uint8_t *memory_bytes(const ACMStream *acm, uint32_t base, uint32_t fill, uint8_t *buffer) {
    const uint8_t *bytes = acm->in_memory + base;
    if (acm->input_length - base - fill >= kInputSlack) return bytes;
    std::memcpy(buffer, bytes, fill);
    return buffer;
}

} // namespace

bool input_seekable(const ACMStream *acm) {
    return acm->in_memory || acm->io.seek;
}

int seek_input(ACMStream *acm, uint32_t offset) {
    if (acm->in_memory) return 0;
    return acm->io.seek ? acm->io.seek(acm->io_handle, static_cast<int>(offset), 0) : -1;
}

int read_input(ACMStream *acm) {
    if (acm->in_memory) {
        const uint32_t left =
            acm->in_base < acm->input_length ? acm->input_length - acm->in_base : 0;
        const uint32_t fill = std::min(left, acm->in_cap);
        acm->in_buf = memory_bytes(acm, acm->in_base, fill, acm->in_own);
        return static_cast<int>(fill);
    }
    acm->in_buf = acm->in_own;
    return acm->io.read
               ? acm->io.read(acm->in_own, 1, static_cast<int>(acm->in_cap), acm->io_handle)
               : 0;
}

bool reread_input(ACMStream *acm, uint32_t base, uint32_t fill) {
    if (acm->in_memory) {
        acm->in_buf = memory_bytes(acm, base, fill, acm->in_spare);
        if (acm->in_buf == acm->in_spare) std::swap(acm->in_own, acm->in_spare);
        return true;
    }
    if (!acm->io.seek || !acm->io.read) return false;
    if (acm->io.seek(acm->io_handle, static_cast<int>(base), 0) < 0) return false;
    if (acm->io.read(acm->in_spare, 1, static_cast<int>(acm->in_cap), acm->io_handle) !=
        static_cast<int>(fill)) {
        // The input reads differently from the reader's rule: back to where its reads go on.
        acm->io.seek(acm->io_handle, static_cast<int>(acm->in_base + acm->in_fill), 0);
        return false;
    }
    std::swap(acm->in_own, acm->in_spare);
    acm->in_buf = acm->in_own;
    return true;
}

} // namespace acm_detail
