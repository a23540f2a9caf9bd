/*
 * Decodes an ACM stream, bare or behind a WAVC header, into 16-bit samples. open reads the header
 * and sizes the buffers; read then decodes one block at a time through decodeBlock, which unpacks
 * the columns from the bit reader and runs the transform over them. The transform's carry passes
 * from block to block, so blocks must be decoded in order from the first, and seekPCM can go back
 * only by starting over. Internal steps report failure as a negative ACM_ERR code, which bits
 * passes up in place of a value.
 */
#include "tests/support/reference_acm.h"

#include <algorithm>
#include <climits>

namespace support {
namespace {

constexpr uint32_t kInputCapacity = 65536;
// Blocks larger than this are refused at open, as acm/ does.
constexpr uint32_t kMaxBlockValues = 1u << 22;

// What the output is counted in: the channels the opener forces, if it does; otherwise a plain
// ACM stream is always two interleaved channels (its header may say one), and a stream behind a
// WAVC header has the channels its ACM header says, one staying one.
uint32_t outputChannels(int forceChannels, bool wavc, uint32_t headerChannels) {
    if (forceChannels > 0) return static_cast<uint32_t>(forceChannels);
    return wavc ? headerChannels : 2;
}

// The values that a short field stands for in unpackColumn. Zero is missing from them because it
// has a shorter code of its own there.
constexpr int32_t kMap1[] = {-1, 1};
constexpr int32_t kMap2Near[] = {-2, -1, 1, 2};
constexpr int32_t kMap2Far[] = {-3, -2, 2, 3};
constexpr int32_t kMap3[] = {-4, -3, -2, -1, 1, 2, 3, 4};

} // namespace

std::unique_ptr<ReferenceACM> ReferenceACM::open(void *handle, ACMStreamIO io, int forceChannels,
                                                 int *code) {
    std::unique_ptr<ReferenceACM> s(new ReferenceACM);
    s->handle_ = handle;
    s->io_ = io;
    if (io.get_length) {
        const int len = io.get_length(handle);
        s->inputLength_ = len > 0 ? static_cast<uint32_t>(len) : 0;
    }
    s->inBuf_.assign(kInputCapacity, 0);
    // Clearing io_ on failure keeps the destructor from closing a handle that still belongs to the
    // caller; after success the destructor closes it.
    if (!s->readHeader()) {
        // The caller keeps its handle.
        s->io_ = {};
        *code = ACM_ERR_NOT_ACM;
        return nullptr;
    }
    ACMStreamInfo &h = s->hdr_;
    h.out_channels = outputChannels(forceChannels, s->isWAVC_, h.header_channels);
    h.col_count = 1u << h.col_shift;
    s->block_.assign(h.row_count << h.col_shift, 0);
    // Two values per column of each transform stage: for 8 columns the stages are 4, 2 and 1 wide
    // and take 8 + 4 + 2 = 14 = 2 * 8 - 2. They start at zero.
    s->carry_.assign(2 * h.col_count - 2, 0);
    // Indexed from 32768 as zero, which leaves room for -32768 to 32767, the widest range
    // decodeBlock fills.
    s->ampTable_.assign(65536, 0);
    *code = ACM_OK;
    return s;
}

ReferenceACM::~ReferenceACM() {
    if (io_.close) io_.close(handle_);
}

// Takes the next n bits, lowest bit first, from a word of up to 32 bits that is refilled from the
// input. n is at most 24 here, so a value is never negative and a negative result is an error.
int ReferenceACM::bits(unsigned n) {
    if (bitCount_ >= n) {
        const uint32_t v = bitWord_ & ((1u << n) - 1);
        bitWord_ >>= n;
        bitCount_ -= n;
        return static_cast<int>(v);
    }
    const uint32_t held = bitWord_;
    const unsigned got = bitCount_;
    const unsigned need = n - got;
    uint32_t w = 0;
    unsigned avail = 0;
    if (inFill_ - inPos_ >= 4) {
        for (unsigned i = 0; i < 4; ++i) w |= static_cast<uint32_t>(inBuf_[inPos_ + i]) << 8 * i;
        inPos_ += 4;
        avail = 32;
    } else {
        // The last few bytes are moved into the word first, so that the refill below can overwrite
        // the buffer without losing them.
        while (inPos_ < inFill_) {
            w |= static_cast<uint32_t>(inBuf_[inPos_++]) << avail;
            avail += 8;
        }
        // Short reads are not the end: read again until the request is met or the input ends.
        for (;;) {
            if (!inputEnded_) {
                // inBase_ is the input position of the buffer's first byte, so it moves on by what
                // the buffer held.
                inBase_ += inFill_;
                const int r = io_.read ? io_.read(inBuf_.data(), 1, kInputCapacity, handle_) : 0;
                if (r < 0) {
                    inFill_ = inPos_ = 0;
                    return ACM_ERR_READ;
                }
                if (r == 0) {
                    inputEnded_ = true;
                    // One zero byte is supplied after the end, so a last field that runs up to 8
                    // bits over still decodes; the next request finds nothing and fails.
                    inBuf_[0] = 0;
                    inFill_ = 1;
                } else {
                    inFill_ = std::min(static_cast<uint32_t>(r), kInputCapacity);
                }
                inPos_ = 0;
            }
            while (avail < 32 && inPos_ < inFill_) {
                w |= static_cast<uint32_t>(inBuf_[inPos_++]) << avail;
                avail += 8;
            }
            if (avail >= need || inputEnded_) break;
        }
        bitWord_ = w;
        bitCount_ = avail;
        if (avail < need) return ACM_ERR_UNEXPECTED_EOF;
    }
    // The bits held are the low ones. With 3 held as 101 and 5 wanted, 2 more are taken; if they
    // are 10, the result is 5 + (2 << 3) = 21.
    const uint32_t v = held | ((w & ((1u << need) - 1)) << got);
    bitWord_ = w >> need;
    bitCount_ = avail - need;
    return static_cast<int>(v);
}

// Reads through bits, so it leaves the input at the first block. False means not a stream this
// decoder takes, whether a field is wrong or the input ends.
bool ReferenceACM::readHeader() {
    auto field = [this](unsigned n, uint32_t &v) {
        const int r = bits(n);
        v = static_cast<uint32_t>(r);
        return r >= 0;
    };
    uint32_t tag, v, low, high;
    if (!field(24, tag)) return false;
    if (tag == 0x564157) { // "WAV"
        if (!field(8, v) || v != 'C') return false;
        uint32_t words[12];
        for (uint32_t &word : words)
            if (!field(16, word)) return false;
        // The 12 words and the 4 bytes before them make 28 bytes, the value demanded of words[6];
        // the ACM header follows at once.
        if (words[0] != ('V' | '1' << 8) || words[1] != ('.' | '0' << 8) || words[6] != 28)
            return false;
        isWAVC_ = true;
        if (!field(24, tag)) return false;
    }
    if (tag != 0x032897) return false;
    hdr_.signature = tag;
    if (!field(8, hdr_.version) || hdr_.version != 1) return false;
    if (!field(16, low) || !field(16, high)) return false;
    // Counts single samples over both channels, not frames.
    valueTotal_ = low + (high << 16);
    if (valueTotal_ == 0) return false;
    if (!field(16, hdr_.header_channels) || hdr_.header_channels < 1 || hdr_.header_channels > 2)
        return false;
    if (!field(16, hdr_.sample_rate) || hdr_.sample_rate < 4096) return false;
    if (!field(4, hdr_.col_shift)) return false;
    if (!field(12, hdr_.row_count) || hdr_.row_count == 0) return false;
    // The shift cannot overflow: at most 4095 << 15, about 134 million, is compared with the
    // limit.
    return (hdr_.row_count << hdr_.col_shift) <= kMaxBlockValues;
}

// Fills one column, top to bottom, with small signed indexes in the packing that code selects.
// Returns 1, or a negative error with the column partly filled.
int ReferenceACM::unpackColumn(int code, unsigned col) {
    const unsigned rows = hdr_.row_count;
    if (code == 0) {
        for (unsigned r = 0; r < rows; ++r) set(r, col, 0);
        return 1;
    }
    // Plain fields of code bits, centred on zero: code 3 turns 0 to 7 into -4 to 3.
    if (code >= 3 && code <= 16) {
        for (unsigned r = 0; r < rows; ++r) {
            const int u = bits(static_cast<unsigned>(code));
            if (u < 0) return u;
            set(r, col, u - (1 << (code - 1)));
        }
        return 1;
    }
    if (code == 19 || code == 22 || code == 29) {
        // One field per group of rows, split into digits, least significant first.
        const unsigned fieldBits = code == 19 ? 5 : 7;
        const unsigned group = code == 29 ? 2 : 3;
        const unsigned base = code == 19 ? 3 : code == 22 ? 5 : 11;
        const int32_t offset = code == 19 ? 1 : code == 22 ? 2 : 5;
        unsigned limit = 1;
        for (unsigned i = 0; i < group; ++i) limit *= base;
        // Code 19 with field 14: the digits in base 3 are 2, 1, 1, which less the offset give 1,
        // 0, 0. When the rows end inside a group, its spare digits are dropped.
        for (unsigned r = 0; r < rows;) {
            const int u = bits(fieldBits);
            if (u < 0) return u;
            // Fields past the last digit combination cannot come from an encoder.
            if (static_cast<unsigned>(u) >= limit) return ACM_ERR_CORRUPT;
            unsigned rest = static_cast<unsigned>(u);
            for (unsigned i = 0; i < group && r < rows; ++i, ++r, rest /= base)
                set(r, col, static_cast<int32_t>(rest % base) - offset);
        }
        return 1;
    }
    const bool pairZero = code == 17 || code == 20 || code == 23 || code == 26;
    const bool known = pairZero || code == 18 || code == 21 || code == 24 || code == 27;
    if (!known) return ACM_ERR_CORRUPT;
    // A 0 bit means zero, and with pairZero it means two zeros, or one on the last row. pairZero
    // then needs a second bit: 10 is a single zero, 11 leads to a nonzero value. Without it, 1
    // leads there directly.
    for (unsigned r = 0; r < rows; ++r) {
        int b = bits(1);
        if (b < 0) return b;
        if (b == 0) {
            set(r, col, 0);
            if (pairZero && r + 1 < rows) set(++r, col, 0);
            continue;
        }
        if (pairZero) {
            b = bits(1);
            if (b < 0) return b;
            if (b == 0) {
                set(r, col, 0);
                continue;
            }
        }
        int x;
        int32_t index;
        switch (code) {
        case 17:
        case 18:
            if ((x = bits(1)) < 0) return x;
            index = kMap1[x];
            break;
        case 20:
        case 21:
            if ((x = bits(2)) < 0) return x;
            index = kMap2Near[x];
            break;
        case 23:
        case 24:
            if ((x = bits(1)) < 0) return x;
            // Near values take fewer bits: 0 and one bit for -1 or 1, 1 and two bits for the far
            // ones.
            if (x == 0) {
                if ((x = bits(1)) < 0) return x;
                index = kMap1[x];
            } else {
                if ((x = bits(2)) < 0) return x;
                index = kMap2Far[x];
            }
            break;
        default: // 26, 27
            if ((x = bits(3)) < 0) return x;
            index = kMap3[x];
            break;
        }
        set(r, col, index);
    }
    return 1;
}

// Filters L columns over R rows, two rows at a time, in place; R must be even. w keeps the last
// two inputs of each column, not the outputs, for the next call. From zero, inputs 3, 1, 2, 0
// become 3, 5, 7, 3. The sums are unsigned so that overflow wraps instead of being undefined.
void ReferenceACM::juggle(int32_t *w, int32_t *q, unsigned L, unsigned R) {
    for (unsigned i = 0; i < L; ++i) {
        uint32_t r0 = static_cast<uint32_t>(w[2 * i]);
        uint32_t r1 = static_cast<uint32_t>(w[2 * i + 1]);
        for (unsigned t = 0; t < R / 2; ++t) {
            int32_t &va = q[2 * t * L + i];
            int32_t &vb = q[(2 * t + 1) * L + i];
            const uint32_t a = static_cast<uint32_t>(va);
            const uint32_t b = static_cast<uint32_t>(vb);
            va = static_cast<int32_t>(r0 + 2 * r1 + a);
            vb = static_cast<int32_t>(2 * a - r1 - b);
            r0 = a;
            r1 = b;
        }
        w[2 * i] = static_cast<int32_t>(r0);
        w[2 * i + 1] = static_cast<int32_t>(r1);
    }
}

// Turns the unpacked columns into samples in stages, each with half the width and twice the rows
// of the one before. Long blocks are worked in strips, for example of 254 rows at shift 3; every
// strip starts again at the front of carry, which holds where the strip before it stopped.
void ReferenceACM::transformBlock(int32_t *block, int32_t *carry, unsigned shift, unsigned rows) {
    if (shift == 0) return;
    const unsigned cols = 1u << shift;
    const unsigned stepRows = shift > 9 ? 1 : (2048u >> shift) - 2;
    unsigned remaining = rows;
    int32_t *q = block;
    for (;;) {
        const unsigned n = std::min(stepRows, remaining);
        unsigned L = cols / 2;
        unsigned R = 2 * n;
        int32_t *w = carry;
        juggle(w, q, L, R);
        // Adds 1 to the first value of each row after the first stage only; the later stages
        // spread it.
        for (unsigned i = 0; i < R; ++i)
            q[i * L] = static_cast<int32_t>(static_cast<uint32_t>(q[i * L]) + 1);
        w += 2 * L;
        while (L > 1) {
            L /= 2;
            R *= 2;
            juggle(w, q, L, R);
            w += 2 * L;
        }
        if (remaining <= stepRows) break;
        remaining -= stepRows;
        q += stepRows * cols;
    }
}

// Returns 1 for a block, 0 when the input ends before a column's data, or a negative error; an end
// inside a column's data is an error.
int ReferenceACM::decodeBlock() {
    const int p = bits(4);
    if (p < 0) return p == ACM_ERR_UNEXPECTED_EOF ? 0 : p;
    const int s = bits(16);
    if (s < 0) return s == ACM_ERR_UNEXPECTED_EOF ? 0 : s;
    // The products for this block's step s: with p = 2 and s = 100, indexes -4 to 3 become -400 to
    // 300. This has to come before the columns are unpacked.
    for (int32_t k = 0; k < (1 << p); ++k) {
        ampTable_[32768 + k] = static_cast<int32_t>(static_cast<uint32_t>(k) * s);
        ampTable_[32768 - k - 1] = static_cast<int32_t>(static_cast<uint32_t>(-k - 1) * s);
    }
    for (unsigned j = 0; j < hdr_.col_count; ++j) {
        const int code = bits(5);
        if (code < 0) return code == ACM_ERR_UNEXPECTED_EOF ? 0 : code;
        const int r = unpackColumn(code, j);
        if (r < 0) return r;
    }
    // Runs once per block, after the last column, because it advances carry.
    transformBlock(block_.data(), carry_.data(), hdr_.col_shift, hdr_.row_count);
    return 1;
}

// Gives at most the rest of the current block, in bytes, so a short result is not the end; 0 is. A
// null buf still decodes and moves on, which seekPCM relies on.
int ReferenceACM::read(void *buf, uint32_t size, int bigEndian, int wordLen, int sgned) {
    if (wordLen != 2) return ACM_ERR_BADFMT;
    if (valuesDone_ >= valueTotal_) return 0;
    if (!blockReady_) {
        blockDone_ = 0;
        const int r = decodeBlock();
        if (r <= 0) return r;
        blockReady_ = true;
    }
    uint32_t n = std::min(static_cast<uint32_t>(block_.size()) - blockDone_, size / 2);
    // The last block may hold more values than the header promised; the surplus is not given out.
    n = std::min(n, valueTotal_ - valuesDone_);
    // Keeps frames whole, so that a call does not end between two channels.
    if (hdr_.out_channels >= 2) n -= n % hdr_.out_channels;
    if (buf) {
        uint8_t *dst = static_cast<uint8_t *>(buf);
        for (uint32_t i = 0; i < n; ++i) {
            // The shift takes out the transform's gain, and the low 16 bits are kept. Unsigned
            // output moves zero to 32768.
            uint32_t x = static_cast<uint32_t>(block_[blockDone_ + i] >> hdr_.col_shift);
            if (!sgned) x += 0x8000;
            const uint8_t lo = static_cast<uint8_t>(x), hi = static_cast<uint8_t>(x >> 8);
            dst[2 * i] = bigEndian ? hi : lo;
            dst[2 * i + 1] = bigEndian ? lo : hi;
        }
    }
    valuesDone_ += n;
    blockDone_ += n;
    if (blockDone_ == block_.size()) blockReady_ = false;
    return static_cast<int>(2 * n);
}

int ReferenceACM::readLoop(void *buf, uint32_t size, int bigEndian, int wordLen, int sgned) {
    uint8_t *dst = static_cast<uint8_t *>(buf);
    // Keeps the total within an int, and even.
    size = std::min<uint32_t>(size, INT_MAX - 1);
    int total = 0;
    while (size > 0) {
        const int r = read(dst, size, bigEndian, wordLen, sgned);
        // An error after some bytes yields those bytes; it is returned only when nothing was read
        // before it.
        if (r <= 0) return total == 0 && r < 0 ? r : total;
        total += r;
        size -= static_cast<uint32_t>(r);
        if (dst) dst += r;
    }
    return total;
}

// Returns the frame reached, which is short of the one asked for when the stream ends or fails
// first.
int ReferenceACM::seekPCM(uint32_t frame) {
    const uint32_t target = frame * hdr_.out_channels;
    if (target < valuesDone_) {
        if (!io_.seek) return ACM_ERR_NOT_SEEKABLE;
        // The first block lies after the 14-byte ACM header, and behind WAVC after 28 more: 42.
        const int start = isWAVC_ ? 42 : 14;
        if (io_.seek(handle_, start, 0) < 0) return ACM_ERR_NOT_SEEKABLE;
        // Everything the decoder remembers must go back to its state after open, carry included,
        // or the samples would differ from a first pass.
        valuesDone_ = blockDone_ = bitCount_ = bitWord_ = inFill_ = inPos_ = 0;
        blockReady_ = inputEnded_ = false;
        inBase_ = static_cast<uint32_t>(start);
        std::fill(carry_.begin(), carry_.end(), 0);
    }
    // Going forward decodes and discards, since carry depends on the blocks passed over.
    while (valuesDone_ < target) {
        const uint32_t size = 2 * std::min<uint32_t>(target - valuesDone_, 2048);
        if (read(nullptr, size, 0, 2, 1) <= 0) break;
    }
    return static_cast<int>(valuesDone_ / hdr_.out_channels);
}

} // namespace support
