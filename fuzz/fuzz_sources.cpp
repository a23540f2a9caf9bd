// Sound sources built from arbitrary bytes: ACM first, Ogg Vorbis as the fallback.
//
// Input: a 2-byte control prefix (seed of the buffer sizes, seed of the seek targets), then the
// bytes handed to ACMData::initWithData.
//
// Checks, beyond "no crash, no leak, no hang": a read writes at most what was asked, whole
// samples (whole frames for ACM); two sources over the same bytes read with the same sizes in
// opposite byte orders give the same samples; positions stay within the source.

#include "base/log.h"
#include "fuzz/check.h"
#include "sources/acm_data.h"

#include <cstdint>
#include <vector>

namespace {

using fuzz::require;
using fuzz::Rng;

// Bytes read per source, so that a stream declaring hours of sound costs bounded time.
constexpr uint64_t kMaxBytes = 1 << 18;
// Seeks to the end decode everything before it; only short sources get them.
constexpr uint64_t kMaxSeekFrames = 1 << 19;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Refused inputs log a warning each; thousands of them a second would drown the report.
    base::setLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const uint8_t sizeSeed = data[0], seekSeed = data[1];
    const base::Bytes bytes = base::makeBytes(std::vector<uint8_t>(data + 2, data + size));

    ACMData::Opened opened = ACMData::initWithData(bytes);
    if (!opened) {
        require(!opened.failure().reason.empty(), "a refusal without a reason");
        return 0;
    }
    std::unique_ptr<ACMData> little = std::move(opened).value();
    ACMData::Opened again = ACMData::initWithData(bytes);
    require(bool(again), "the same bytes opened once only");
    std::unique_ptr<ACMData> big = std::move(again).value();
    const bool acm = little->acmStream() != nullptr;
    require(acm == (big->acmStream() != nullptr), "the same bytes opened as two kinds");
    require(little->channels() > 0 && little->rate() > 0, "no channels or no rate");
    require(little->channels() == big->channels() && little->rate() == big->rate() &&
                little->PCMTotal() == big->PCMTotal(),
            "the same bytes opened with different facts");
    require(little->PCMTell() == 0, "a new source is not at its start");
    const uint64_t frameBytes = 2 * uint64_t{little->channels()};

    Rng sizes{sizeSeed * 2654435761u + 3};
    std::vector<uint8_t> a(65536 + 16), b(a.size());
    uint64_t total = 0;
    int zeros = 0;
    while (total < kMaxBytes && zeros < 16) {
        const uint32_t n = fuzz::readSize(sizes);
        const int64_t ra = little->bufferSamples(a.data(), n, false);
        const int64_t rb = big->bufferSamples(b.data(), n, true);
        require(ra >= 0 && ra <= n, "a read outside [0, count]");
        require(ra % 2 == 0, "a read wrote a partial sample");
        if (acm) require(ra % frameBytes == 0, "an ACM read wrote a partial frame");
        require(ra == rb, "the byte order changed how much was read");
        for (int64_t i = 0; i < ra; i += 2)
            require(a[i] == b[i + 1] && a[i + 1] == b[i], "the byte orders disagree");
        total += ra;
        // Reads of less than a frame say nothing about the end.
        if (n >= frameBytes) zeros = ra == 0 ? zeros + 1 : 0;
        if (acm) {
            require(little->PCMTell() * frameBytes == total,
                    "an ACM position disagrees with reads");
            require(little->PCMTell() <= little->PCMTotal(), "an ACM position past the end");
        }
    }

    Rng seeks{seekSeed * 2246822519u + 5};
    const uint64_t reached = little->PCMTell();
    for (int i = 0; i < 6; ++i) {
        uint64_t frame = seeks.next() % (reached + reached / 2 + 2);
        if (i == 5) {
            if (little->PCMTotal() > kMaxSeekFrames) break;
            frame = little->PCMTotal() + 10;
        }
        little->PCMSeek(frame);
        const uint64_t at = little->PCMTell();
        // Exact positions are the decoder target's business: reading went on past damaged
        // blocks, which a seek from the start stops at.
        if (acm)
            require(at <= frame && at <= little->PCMTotal(), "an ACM seek went past its target");
        const uint32_t n = fuzz::readSize(seeks);
        const int64_t r = little->bufferSamples(a.data(), n, seeks.next() & 1);
        require(r >= 0 && r <= n, "a read after a seek outside [0, count]");
    }
    return 0;
}
