// Sound sources built from arbitrary bytes, of the kind their first bytes say.
//
// Input: a 2-byte control prefix (seed of the buffer sizes, seed of the seek targets), then the
// bytes handed to sources::open.
//
// Checks, beyond "no crash, no leak, no hang": the source is of the kind the bytes say; a read
// writes at most the frames asked for; two sources over the same bytes read with the same sizes
// give the same samples; positions stay within the source.

#include "base/log.h"
#include "fuzz/check.h"
#include "sources/acm_data.h"
#include "sources/kind.h"
#include "sources/open.h"
#include "sources/vorbis_data.h"

#include <algorithm>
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
    // Beside what the input holds: two sources open at once.
    const fuzz::HeapBound bound(size, 64, 3 * fuzz::kAcmStreamBytes);
    if (size < 2) return 0;
    const uint8_t sizeSeed = data[0], seekSeed = data[1];
    const base::Bytes bytes = base::makeBytes(std::vector<uint8_t>(data + 2, data + size));

    sources::Opened opened = sources::open(bytes);
    if (!opened) {
        require(!opened.failure().reason.empty(), "a refusal without a reason");
        return 0;
    }
    std::unique_ptr<SoundSource> first = std::move(opened).value();
    sources::Opened again = sources::open(bytes);
    require(bool(again), "the same bytes opened once only");
    std::unique_ptr<SoundSource> second = std::move(again).value();
    const sources::Kind kind = sources::kindOf(*bytes);
    const bool acm = dynamic_cast<ACMData *>(first.get()) != nullptr;
    require(acm ? kind == sources::Kind::ACM || kind == sources::Kind::WAVC
                : kind == sources::Kind::Vorbis && dynamic_cast<ACMVorbisData *>(first.get()),
            "a source of another kind than the bytes say");
    require(first->channels() > 0 && first->rate() > 0, "no channels or no rate");
    require(first->channels() == second->channels() && first->rate() == second->rate() &&
                first->PCMTotal() == second->PCMTotal(),
            "the same bytes opened with different facts");
    require(first->PCMTell() == 0, "a new source is not at its start");
    const uint64_t channels = first->channels();
    const uint64_t frameBytes = 2 * channels;

    Rng sizes{sizeSeed * 2654435761u + 3};
    std::vector<int16_t> a((65536 + 16) / 2), b(a.size());
    uint64_t total = 0;
    int zeros = 0;
    while (total < kMaxBytes && zeros < 16) {
        const size_t n = fuzz::readSize(sizes) / frameBytes;
        const size_t ra = first->readFrames(a.data(), n);
        const size_t rb = second->readFrames(b.data(), n);
        require(ra <= n, "a read of more frames than asked for");
        require(ra == rb, "the same reads of the same bytes read different lengths");
        require(std::equal(a.begin(), a.begin() + ra * channels, b.begin()),
                "the same reads of the same bytes read different samples");
        total += ra * frameBytes;
        // Reads of no frame say nothing about the end.
        if (n > 0) zeros = ra == 0 ? zeros + 1 : 0;
        if (acm) {
            require(first->PCMTell() * frameBytes == total, "an ACM position disagrees with reads");
            require(first->PCMTell() <= first->PCMTotal(), "an ACM position past the end");
        }
    }

    Rng seeks{seekSeed * 2246822519u + 5};
    const uint64_t reached = first->PCMTell();
    for (int i = 0; i < 6; ++i) {
        uint64_t frame = seeks.next() % (reached + reached / 2 + 2);
        if (i == 5) {
            if (first->PCMTotal() > kMaxSeekFrames) break;
            frame = first->PCMTotal() + 10;
        }
        first->PCMSeek(frame);
        const uint64_t at = first->PCMTell();
        // Exact positions are the decoder target's business: reading went on past damaged
        // blocks, which a seek from the start stops at.
        if (acm)
            require(at <= frame && at <= first->PCMTotal(), "an ACM seek went past its target");
        const size_t n = fuzz::readSize(seeks) / frameBytes;
        require(first->readFrames(a.data(), n) <= n, "a read after a seek of more than asked for");
    }
    return 0;
}
