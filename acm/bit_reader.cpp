#include "acm/bit_reader.h"

#include "acm/input.h"

#include <algorithm>

namespace acm_detail {

int get_bits_reload(ACMStream *acm, unsigned n) {
    const uint32_t held = acm->bit_word;
    const unsigned got = acm->bit_count;
    const unsigned need = n - got;
    uint32_t w = 0;
    unsigned avail = 0;

    if (acm->in_fill - acm->in_pos >= 4) {
        const uint8_t *p = acm->in_buf + acm->in_pos;
        w = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        acm->in_pos += 4;
        avail = 32;
    } else {
        while (acm->in_pos < acm->in_fill) {
            w |= static_cast<uint32_t>(acm->in_buf[acm->in_pos++]) << avail;
            avail += 8;
        }
        // A read may hand out fewer bytes than the request needs without being the end.
        for (;;) {
            if (!acm->input_ended) {
                acm->in_base += acm->in_fill;
                const int r = read_input(acm);
                if (r < 0) {
                    // The buffer's tail went into w and is dropped with it; the held bits stay.
                    acm->in_fill = acm->in_pos = 0;
                    return ACM_ERR_READ;
                }
                if (r == 0) {
                    // The input is followed by exactly one zero byte.
                    acm->input_ended = true;
                    acm->in_own[0] = 0;
                    acm->in_buf = acm->in_own;
                    acm->in_fill = 1;
                } else {
                    // A reader claiming more than it was asked for cannot make us read past
                    // the buffer.
                    acm->in_fill = std::min(static_cast<uint32_t>(r), acm->in_cap);
                }
                acm->in_pos = 0;
            }
            while (avail < 32 && acm->in_pos < acm->in_fill) {
                w |= static_cast<uint32_t>(acm->in_buf[acm->in_pos++]) << avail;
                avail += 8;
            }
            if (avail >= need || acm->input_ended) break;
        }
        acm->bit_word = w;
        acm->bit_count = avail;
        if (avail < need) return ACM_ERR_UNEXPECTED_EOF;
    }

    const uint32_t v = held | ((w & ((1u << need) - 1)) << got);
    acm->bit_word = w >> need;
    acm->bit_count = avail - need;
    return static_cast<int>(v);
}

} // namespace acm_detail
