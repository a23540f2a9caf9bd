#include "acm/acm.h"
#include "acm/bit_reader.h"
#include "acm/transform.h"
#include "acm/unpackers.h"

#include <algorithm>

using acm_detail::get_bits;

namespace {

// Wrap-around arithmetic on the signed 32-bit values, done unsigned to stay defined.
inline int32_t wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}

void fill_amp_table(ACMStream *acm, unsigned p, uint32_t s) {
    const int32_t count = 1 << p;
    int32_t *zero = acm->amp_zero;
    uint32_t v = 0;
    for (int32_t k = 0; k < count; ++k, v += s) {
        zero[k] = wrap(v);
        zero[-k - 1] = wrap(~v + 1 - s);
    }
}

// Reads and unpacks the next block into acm->block and runs the inverse transform. Returns 1,
// 0 when the input ends where a block or a column begins, or a negative code.
int decode_block(ACMStream *acm) {
    const int p = get_bits(acm, 4);
    if (p < 0) return p == ACM_ERR_UNEXPECTED_EOF ? 0 : p;
    const int s = get_bits(acm, 16);
    if (s < 0) return s == ACM_ERR_UNEXPECTED_EOF ? 0 : s;
    fill_amp_table(acm, static_cast<unsigned>(p), static_cast<uint32_t>(s));
    for (unsigned j = 0; j < acm->hdr.col_count; ++j) {
        const int code = get_bits(acm, 5);
        if (code < 0) return code == ACM_ERR_UNEXPECTED_EOF ? 0 : code;
        const int r = acm_detail::filler_list[code](acm, code, j);
        if (r < 0) return r;
    }
    acm_transform_block(acm->block, acm->carry, acm->hdr.col_shift, acm->hdr.row_count);
    return 1;
}

template <bool BigEndian, bool Signed>
void output(const int32_t *src, uint32_t n, unsigned shift, uint8_t *dst) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t x = static_cast<uint32_t>(src[i] >> shift);
        if (!Signed) x += 0x8000;
        const uint8_t lo = static_cast<uint8_t>(x);
        const uint8_t hi = static_cast<uint8_t>(x >> 8);
        dst[2 * i] = BigEndian ? hi : lo;
        dst[2 * i + 1] = BigEndian ? lo : hi;
    }
}

} // namespace

int acm_read(ACMStream *acm, void *buf, uint32_t size, int bigendian, int wordlen, int sgned) {
    if (wordlen != 2) return ACM_ERR_BADFMT;
    if (acm->values_done >= acm->value_total) return 0;
    if (!acm->block_ready) {
        acm->block_done = 0;
        const int r = decode_block(acm);
        if (r <= 0) return r;
        acm->block_ready = true;
    }

    uint32_t n = std::min(acm->block_values - acm->block_done, size / 2);
    n = std::min(n, acm->value_total - acm->values_done);
    if (acm->hdr.out_channels >= 2) n -= n % acm->hdr.out_channels;

    if (buf) {
        const int32_t *src = acm->block + acm->block_done;
        const unsigned shift = acm->hdr.col_shift;
        uint8_t *dst = static_cast<uint8_t *>(buf);
        if (bigendian) {
            if (sgned)
                output<true, true>(src, n, shift, dst);
            else
                output<true, false>(src, n, shift, dst);
        } else {
            if (sgned)
                output<false, true>(src, n, shift, dst);
            else
                output<false, false>(src, n, shift, dst);
        }
    }
    acm->values_done += n;
    acm->block_done += n;
    if (acm->block_done == acm->block_values) acm->block_ready = false;
    return static_cast<int>(2 * n);
}
