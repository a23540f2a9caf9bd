/*
 * Encodes the inputs that the source tests share and drains sources into byte vectors. The inputs
 * keep the original samples beside the encoded bytes, so a test can compare what it decodes. Both
 * readers call bufferSamples from the source's current position on, so a caller that wants the
 * beginning again must seek to 0 first.
 */
#include "tests/sources/source_fixtures.h"

#include "tests/support/acm_writer.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

namespace fixtures {

const std::vector<Input> &inputs() {
    // Encoded once, on the first call, and kept until the process ends, so references to the
    // inputs stay valid. The number of rows must match kInputCount.
    static const std::vector<Input> all = [] {
        using support::Signal;
        const auto stereo = support::makeSignal(Signal::ToneAndNoise, 22050, 2, 30011);
        const auto mono = support::makeSignal(Signal::ToneAndNoise, 11025, 1, 9001, 7);
        return std::vector<Input>{
            {"AcmStereo", Kind::ACM, 22050, 2, support::encodeLosslessACM(stereo.samples, 2, 22050),
             stereo.samples},
            {"AcmWavcMono", Kind::ACM, 11025, 1,
             support::encodeLosslessACM(mono.samples, 1, 11025, true), mono.samples},
            {"VorbisStereo", Kind::Vorbis, 22050, 2, support::writeVorbis(stereo), stereo.samples},
            {"VorbisMono", Kind::Vorbis, 11025, 1, support::writeVorbis(mono), mono.samples},
        };
    }();
    return all;
}

std::vector<uint8_t> readAll(ACMData &source, uint32_t chunkBytes, bool bigEndian) {
    const uint32_t frameBytes = 2 * source.channels();
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(chunkBytes);
    for (;;) {
        const int64_t n = source.bufferSamples(chunk.data(), chunkBytes, bigEndian);
        // A negative result ends the loop like a regular end does, so callers check the size.
        if (n <= 0) break;
        EXPECT_EQ(n % frameBytes, 0) << "partial frame";
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
    return out;
}

std::vector<uint8_t> readFrames(ACMData &source, uint64_t frames, bool bigEndian) {
    std::vector<uint8_t> out(frames * 2 * source.channels());
    uint64_t done = 0;
    while (done < out.size()) {
        const int64_t n = source.bufferSamples(out.data() + done,
                                               static_cast<uint32_t>(out.size() - done), bigEndian);
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    // When the source ends early, the result is shorter than asked for, without padding.
    out.resize(done);
    return out;
}

} // namespace fixtures
