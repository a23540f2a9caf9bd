#include "bench/straightforward_acm.h"
#include "tests/support/reference_acm.h"

#include <algorithm>

namespace bench {
namespace {

constexpr uint32_t kInputCapacity = 65536;

constexpr int32_t map_1bit[] = {-1, 1};
constexpr int32_t map_2bit_near[] = {-2, -1, 1, 2};
constexpr int32_t map_2bit_far[] = {-3, -2, 2, 3};
constexpr int32_t map_3bit[] = {-4, -3, -2, -1, 1, 2, 3, 4};

// The packed-digit tables: digit i of a field in 4-bit field i.
struct DigitTables {
    uint32_t mul_3x3[27], mul_3x5[125], mul_2x11[121];
    DigitTables() {
        for (unsigned u = 0; u < 27; ++u) mul_3x3[u] = u % 3 | (u / 3 % 3) << 4 | (u / 9) << 8;
        for (unsigned u = 0; u < 125; ++u) mul_3x5[u] = u % 5 | (u / 5 % 5) << 4 | (u / 25) << 8;
        for (unsigned u = 0; u < 121; ++u) mul_2x11[u] = u % 11 | (u / 11) << 4;
    }
};
const DigitTables tables;

} // namespace

std::unique_ptr<StraightforwardACM> StraightforwardACM::open(const uint8_t *bytes, size_t size) {
    std::unique_ptr<StraightforwardACM> s(new StraightforwardACM);
    s->input_ = bytes;
    s->inputSize_ = size;
    if (!s->readHeader()) return nullptr;
    s->cols_ = 1u << s->colShift_;
    s->block_.assign(s->rows_ << s->colShift_, 0);
    s->carry_.assign(2 * s->cols_ - 2, 0);
    s->ampTable_.assign(65536, 0);
    s->ampZero_ = s->ampTable_.data() + 32768;
    return s;
}

uint32_t StraightforwardACM::bitsReload(unsigned n) {
    const uint32_t held = bitWord_;
    const unsigned got = bitCount_, need = n - got;
    uint32_t w = 0;
    unsigned avail = 0;
    if (inFill_ - inPos_ >= 4) {
        const uint8_t *p = inBuf_ + inPos_;
        w = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        inPos_ += 4;
        avail = 32;
    } else {
        while (inPos_ < inFill_) {
            w |= static_cast<uint32_t>(inBuf_[inPos_++]) << avail;
            avail += 8;
        }
        if (!inputEnded_) {
            // The next read: up to 64 KiB of the input, or the one zero byte after its end.
            static constexpr uint8_t kZero = 0;
            inBase_ += inFill_;
            const size_t left = inputSize_ > inBase_ ? inputSize_ - inBase_ : 0;
            inputEnded_ = left == 0;
            inBuf_ = inputEnded_ ? &kZero : input_ + inBase_;
            inFill_ =
                inputEnded_ ? 1 : static_cast<uint32_t>(std::min<size_t>(left, kInputCapacity));
            inPos_ = 0;
        }
        while (avail < 32 && inPos_ < inFill_) {
            w |= static_cast<uint32_t>(inBuf_[inPos_++]) << avail;
            avail += 8;
        }
        if (avail < need) {
            error_ = ACM_ERR_UNEXPECTED_EOF;
            return 0;
        }
    }
    const uint32_t v = held | (w & ((1u << need) - 1)) << got;
    bitWord_ = w >> need;
    bitCount_ = avail - need;
    return v;
}

bool StraightforwardACM::readHeader() {
    uint32_t tag = bits(24);
    bool wavc = false;
    if (tag == 0x564157) { // "WAV": a WAVC header before the ACM one
        if (bits(8) != 'C') return false;
        uint32_t words[12];
        for (uint32_t &w : words) w = bits(16);
        if (words[0] != ('V' | '1' << 8) || words[1] != ('.' | '0' << 8) || words[6] != 28)
            return false;
        wavc = true;
        tag = bits(24);
    }
    if (tag != 0x032897 || bits(8) != 1) return false;
    valueTotal_ = bits(16);
    valueTotal_ |= bits(16) << 16;
    const uint32_t channels = bits(16), rate = bits(16);
    colShift_ = bits(4);
    rows_ = bits(12);
    // A plain ACM header saying one channel is decoded as two.
    channels_ = wavc ? channels : 2;
    return !error_ && valueTotal_ != 0 && (channels == 1 || channels == 2) && rate >= 4096 &&
           rows_ != 0;
}

// One field of `width` bits a row.
void StraightforwardACM::linear(unsigned width, unsigned col) {
    const int32_t middle = 1 << (width - 1);
    for (unsigned r = 0; r < rows_; ++r) set(r, col, static_cast<int32_t>(bits(width)) - middle);
}

// The prefix-coded unpackers, bit by bit: a 0 bit is a zero row, or with PairZero two ("two rows
// A(0)", the second when there is one), a single zero row being "1, 0" then; a nonzero row's lead
// is followed by its tail.
template <bool PairZero, class Tail> void StraightforwardACM::prefixed(unsigned col, Tail tail) {
    for (unsigned r = 0; r < rows_; ++r) {
        if (!bits(1)) {
            set(r, col, 0);
            if (PairZero && r + 1 < rows_) set(++r, col, 0);
        } else if (PairZero && !bits(1)) {
            set(r, col, 0);
        } else {
            set(r, col, tail());
        }
    }
}

// The grouped unpackers: one field per group of rows, its digits from a packed-digit table, digit
// d giving index d - offset. Fields past the table's end cannot come from an encoder.
void StraightforwardACM::grouped(unsigned col, unsigned fieldBits, unsigned group,
                                 const uint32_t *table, unsigned size, int32_t offset) {
    for (unsigned r = 0; r < rows_;) {
        const unsigned u = static_cast<unsigned>(bits(fieldBits));
        if (u >= size) {
            error_ = ACM_ERR_CORRUPT;
            return;
        }
        uint32_t d = table[u];
        for (unsigned i = 0; i < group && r < rows_; ++i, ++r, d >>= 4)
            set(r, col, static_cast<int32_t>(d & 0xf) - offset);
    }
}

int StraightforwardACM::decodeBlock() {
    const int p = bits(4);
    const int s = bits(16);
    // The input ending where a block or a column begins is the end of the stream.
    if (error_) return error_ == ACM_ERR_UNEXPECTED_EOF ? 0 : error_;
    for (int32_t k = 0; k < (1 << p); ++k) {
        ampZero_[k] = static_cast<int32_t>(static_cast<uint32_t>(k) * s);
        ampZero_[-k - 1] = static_cast<int32_t>(static_cast<uint32_t>(-k - 1) * s);
    }
    // The tails of the prefix codes.
    const auto one_bit = [this] { return map_1bit[bits(1)]; };
    const auto two_bits_near = [this] { return map_2bit_near[bits(2)]; };
    const auto near_or_far = [this] { return bits(1) ? map_2bit_far[bits(2)] : map_1bit[bits(1)]; };
    const auto three_bits = [this] { return map_3bit[bits(3)]; };
    for (unsigned j = 0; j < cols_; ++j) {
        const uint32_t code = bits(5);
        if (error_) return error_ == ACM_ERR_UNEXPECTED_EOF ? 0 : error_;
        switch (code) {
        case 0:
            for (unsigned r = 0; r < rows_; ++r) set(r, j, 0);
            break;
        case 17:
            prefixed<true>(j, one_bit);
            break;
        case 18:
            prefixed<false>(j, one_bit);
            break;
        case 19:
            grouped(j, 5, 3, tables.mul_3x3, 27, 1);
            break;
        case 20:
            prefixed<true>(j, two_bits_near);
            break;
        case 21:
            prefixed<false>(j, two_bits_near);
            break;
        case 22:
            grouped(j, 7, 3, tables.mul_3x5, 125, 2);
            break;
        case 23:
            prefixed<true>(j, near_or_far);
            break;
        case 24:
            prefixed<false>(j, near_or_far);
            break;
        case 26:
            prefixed<true>(j, three_bits);
            break;
        case 27:
            prefixed<false>(j, three_bits);
            break;
        case 29:
            grouped(j, 7, 2, tables.mul_2x11, 121, 5);
            break;
        default:
            if (code >= 3 && code <= 16)
                linear(code, j);
            else
                error_ = ACM_ERR_CORRUPT;
        }
        if (error_) return error_;
    }
    support::ReferenceACM::transformBlock(block_.data(), carry_.data(), colShift_, rows_);
    return 1;
}

int StraightforwardACM::read(uint8_t *buf, uint32_t size) {
    // The stick stops at the first failure.
    if (error_) return error_;
    if (valuesDone_ >= valueTotal_) return 0;
    if (!blockReady_) {
        blockDone_ = 0;
        const int r = decodeBlock();
        if (r <= 0) return r;
        blockReady_ = true;
    }
    uint32_t n = std::min(static_cast<uint32_t>(block_.size()) - blockDone_, size / 2);
    n = std::min(n, valueTotal_ - valuesDone_);
    n -= n % channels_;
    const int32_t *src = block_.data() + blockDone_;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t x = src[i] >> colShift_;
        buf[2 * i] = static_cast<uint8_t>(x);
        buf[2 * i + 1] = static_cast<uint8_t>(x >> 8);
    }
    valuesDone_ += n;
    blockDone_ += n;
    if (blockDone_ == block_.size()) blockReady_ = false;
    return static_cast<int>(2 * n);
}

int StraightforwardACM::readLoop(uint8_t *buf, uint32_t size) {
    int total = 0;
    while (size > 0) {
        const int r = read(buf + total, size);
        if (r <= 0) return total == 0 ? r : total;
        total += r;
        size -= static_cast<uint32_t>(r);
    }
    return total;
}

} // namespace bench
