// The ACM decoder on arbitrary bytes, through memory input operations.
//
// Input: a 4-byte control prefix, then the stream.
//   byte 0: bytes per read call (0: the whole buffer), so every refill position of the bit reader
//           is reachable with short inputs
//   byte 1: seed of the output buffer sizes (small and odd ones included)
//   byte 2: seed of the seek targets
//   byte 3: low 3 bits v: force_channels 0 for v < 4, else v - 3; high 5 bits k: for k >= 28,
//           reads fail from (k - 27) / 5 of the stream on, every time the decoder gets there
//
// Beyond "no crash, no leak, no hang", it checks what any stream must satisfy: results are codes
// or whole samples (whole frames for two or more channels), the output does not depend on the
// buffer sizes, byte order or signedness asked for, a forward skip lands where reading did, and a
// seek lands on its target when reading got that far. And every call on the streams that read in
// pieces and seek is made on the plain reference decoder of tests/support too, over its own copy
// of the input: results, positions and bytes must be the same.

#include "acm/acm.h"
#include "fuzz/check.h"
#include "tests/support/reference_acm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fuzz::require;
using fuzz::Rng;

// Reading budget per stream, so that a stream declaring billions of values costs bounded time.
constexpr uint32_t kMaxBytes = 1 << 19;

struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    uint32_t chunk;
    size_t failFrom;
};

int readMem(void *dst, int size, int n, void *handle) {
    auto *in = static_cast<Input *>(handle);
    if (in->pos >= in->failFrom) return -1;
    size_t want = static_cast<size_t>(size) * static_cast<size_t>(n);
    if (in->chunk && want > in->chunk) want = in->chunk;
    size_t left = in->pos < in->size ? in->size - in->pos : 0;
    size_t k = want < left ? want : left;
    if (k) std::memcpy(dst, in->data + in->pos, k);
    in->pos += k;
    return static_cast<int>(k);
}

int seekMem(void *handle, int offset, int whence) {
    auto *in = static_cast<Input *>(handle);
    if (whence != SEEK_SET || offset < 0) return -1;
    in->pos = static_cast<size_t>(offset);
    return 0;
}

int closeMem(void *) {
    return 0;
}

int lengthMem(void *handle) {
    return static_cast<int>(static_cast<Input *>(handle)->size);
}

bool isCode(int r) {
    return r >= ACM_ERR_NOT_SEEKABLE && r <= ACM_OK;
}

struct Stream {
    Input in;
    ACMStream *acm = nullptr;
    // The reference decoder over its own copy of the input, when the stream is checked with it.
    Input refIn;
    std::unique_ptr<support::ReferenceACM> ref;

    Stream(const uint8_t *data, size_t size, uint32_t chunk, uint32_t failAt, int channels,
           int *result, bool withReference = false)
        : in{data, size, 0, chunk, failAt ? size * failAt / 5 : SIZE_MAX}, refIn(in) {
        ACMStreamIO io{readMem, seekMem, closeMem, lengthMem};
        *result = acm_open_decoder(&acm, &in, io, channels);
        if (!withReference) return;
        int refResult;
        ref = support::ReferenceACM::open(&refIn, io, channels, &refResult);
        require(refResult == *result, "open result differs from the reference");
    }
    ~Stream() { acm_close(acm); }

    void samePlace() const {
        if (!ref) return;
        require(acm_pcm_tell(acm) == ref->pcmTell(), "frame position differs from the reference");
        require(acm_raw_tell(acm) == ref->rawTell(), "input position differs from the reference");
    }

    int read(uint8_t *buf, uint32_t n, bool big, bool sgned, bool loop) {
        const int r =
            loop ? acm_read_loop(acm, buf, n, big, 2, sgned) : acm_read(acm, buf, n, big, 2, sgned);
        if (ref) {
            std::vector<uint8_t> mine(buf, buf + (r > 0 ? r : 0)), theirs(n);
            const int rr = loop ? ref->readLoop(theirs.data(), n, big, 2, sgned)
                                : ref->read(theirs.data(), n, big, 2, sgned);
            require(r == rr, "read result differs from the reference");
            require(r <= 0 || std::memcmp(mine.data(), theirs.data(), r) == 0,
                    "samples differ from the reference");
            samePlace();
        }
        return r;
    }

    int seek(uint32_t frame) {
        const int r = acm_seek_pcm(acm, frame);
        if (ref) {
            require(r == ref->seekPCM(frame), "seek result differs from the reference");
            samePlace();
        }
        return r;
    }
};

uint32_t frameBytes(ACMStream *acm) {
    uint32_t ch = acm_channels(acm);
    return ch >= 2 ? 2 * ch : 2;
}

void checkRead(ACMStream *acm, int r, uint32_t size) {
    require(r >= ACM_ERR_NOT_SEEKABLE, "read result is not a code");
    if (r <= 0) return;
    require(static_cast<uint32_t>(r) <= size, "read delivered more than asked");
    require(r % 2 == 0, "read delivered a partial sample");
    if (acm_channels(acm) >= 2) require(r % frameBytes(acm) == 0, "read ended inside a frame");
}

// Reads with large buffers up to the first result that is not positive: the end of the stream or
// its first damaged block (a later call would go on with the next block).
std::vector<uint8_t> reference(ACMStream *acm) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(65536);
    while (out.size() < kMaxBytes) {
        int r = acm_read(acm, buf.data(), buf.size(), 0, 2, 1);
        checkRead(acm, r, buf.size());
        if (r <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + r);
    }
    return out;
}

void checkHeader(ACMStream *acm, int forced) {
    const ACMStreamInfo *info = acm_info(acm);
    require(info->signature == 0x032897 && info->version == 1, "header fields");
    require(info->header_channels == 1 || info->header_channels == 2, "header channels");
    require(info->sample_rate >= 4096 && info->row_count != 0, "rate or rows");
    require(info->col_count == 1u << info->col_shift, "column count");
    require(forced <= 0 || acm_channels(acm) == static_cast<uint32_t>(forced), "forced channels");
    require(acm_channels(acm) != 0, "no channels");
    require(acm_pcm_tell(acm) == 0, "open is not at the start");
    (void)acm_pcm_total(acm);
    (void)acm_time_total(acm);
    (void)acm_bitrate(acm);
    (void)acm_raw_tell(acm);
    require(acm_seekable(acm) == (acm_raw_total(acm) != 0), "seekable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Beside what the input holds: four streams open at once and the reference decoder's own.
    const fuzz::HeapBound bound(size, 64, 6 * fuzz::kAcmStreamBytes);
    if (size < 4) return 0;
    const uint32_t chunk = data[0];
    Rng sizes{data[1] * 2654435761u + 1};
    Rng seeks{data[2] * 2246822519u + 7};
    const int forced = (data[3] & 7) < 4 ? 0 : (data[3] & 7) - 3;
    const uint32_t failAt = data[3] >> 3 >= 28 ? (data[3] >> 3) - 27 : 0;
    data += 4;
    size -= 4;

    int r = 0;
    Stream ref(data, size, chunk, failAt, forced, &r);
    require(isCode(r), "open result is not a code");
    require((r == 0) == (ref.acm != nullptr), "open result and stream disagree");
    if (r != 0) return 0;
    checkHeader(ref.acm, forced);
    const std::vector<uint8_t> expected = reference(ref.acm);
    const uint32_t fb = frameBytes(ref.acm);
    const uint32_t framesRead = acm_pcm_tell(ref.acm);
    require(uint64_t(framesRead) * fb == expected.size(), "position disagrees with the bytes read");
    const bool wholeStream = expected.size() < kMaxBytes;

    // The same stream in small, odd pieces, in every output format.
    Stream pieces(data, size, chunk, failAt, forced, &r, true);
    require(r == 0, "second open of the same bytes failed");
    std::vector<uint8_t> got;
    std::vector<uint8_t> buf(8192 + 7);
    int zeros = 0;
    bool ended = false;
    while (!ended && got.size() < expected.size() && zeros < 64) {
        uint32_t n = sizes.next() % 8 == 0 ? sizes.next() % buf.size() : sizes.next() % 23;
        const int form = sizes.next() % 4;
        const bool big = form & 1, sgned = !(form & 2);
        r = pieces.read(buf.data(), n, big, sgned, sizes.next() % 3 == 0);
        checkRead(pieces.acm, r, n);
        if (r == 0 && n < fb) {
            // Asking for less than a frame delivers nothing without ending the stream.
            ++zeros;
            continue;
        }
        zeros = 0;
        ended = r <= 0;
        for (int i = 0; i < r; i += 2) {
            uint16_t v = big ? buf[i] << 8 | buf[i + 1] : buf[i] | buf[i + 1] << 8;
            if (!sgned) v ^= 0x8000;
            got.push_back(v & 0xff);
            got.push_back(v >> 8);
        }
    }
    require(!ended || got.size() >= expected.size(), "small pieces ended before large ones");
    size_t common = got.size() < expected.size() ? got.size() : expected.size();
    require(common == 0 || std::memcmp(got.data(), expected.data(), common) == 0,
            "output depends on the buffer sizes or the output format");

    // A forward skip from the start decodes the same blocks as reading did.
    Stream skip(data, size, chunk, failAt, forced, &r, true);
    require(r == 0, "third open of the same bytes failed");
    uint32_t target = framesRead ? seeks.next() % (framesRead + 1) : 0;
    int reached = skip.seek(target);
    require(reached == static_cast<int>(target), "forward skip missed a frame that was read");
    require(acm_pcm_tell(skip.acm) == target, "tell after a skip");
    uint32_t n = (seeks.next() % 4096) * fb;
    std::vector<uint8_t> after(n);
    r = skip.read(after.data(), n, false, true, true);
    checkRead(skip.acm, r, n);
    if (r > 0) {
        size_t off = size_t(target) * fb;
        size_t k = off < expected.size() ? expected.size() - off : 0;
        if (size_t(r) < k) k = r;
        require(k == 0 || std::memcmp(after.data(), expected.data() + off, k) == 0,
                "samples after a skip differ from those read");
    }

    // Back and forth: positions are decided by the bits alone, so they are exact up to where
    // reading got; beyond, the seek stops at the end or at a damaged block.
    for (int i = 0; i < 6; ++i) {
        uint32_t t = seeks.next() % (framesRead + framesRead / 2 + 2);
        reached = skip.seek(t);
        require(reached >= 0, "a seek in a seekable memory stream failed");
        require(acm_pcm_tell(skip.acm) == static_cast<uint32_t>(reached), "tell after a seek");
        // A failing read loses the bytes still buffered, and after a rewind the reads are cut
        // elsewhere, so with failures a seek may stop a little earlier than reading did.
        if (t <= framesRead && !failAt)
            require(reached == static_cast<int>(t), "seek missed its target");
        n = seeks.next() % buf.size();
        r = skip.read(buf.data(), n, seeks.next() & 1, true, false);
        checkRead(skip.acm, r, n);
    }
    // Past the end from a fresh stream: the seek stops where reading stopped. (Reading on after a
    // damaged block goes on with the next one, and a stream whose first block failed is still at
    // frame 0, where a seek to 0 does not rewind; the value position is a 32-bit product.)
    const uint64_t past = uint64_t(acm_pcm_total(skip.acm)) + 100;
    if (wholeStream && past * acm_channels(skip.acm) <= 0xffffffffu) {
        Stream end(data, size, chunk, failAt, forced, &r);
        require(r == 0, "fourth open of the same bytes failed");
        reached = acm_seek_pcm(end.acm, uint32_t(past));
        require(reached == static_cast<int>(framesRead), "a seek past the end stopped elsewhere");
    }
    return 0;
}
