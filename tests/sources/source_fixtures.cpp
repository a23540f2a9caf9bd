/*
 * Encodes one stereo and one mono signal as both ACM and Vorbis, and reads sources back into plain
 * sample vectors. Both readers call readFrames until it returns 0; it counts frames while the
 * vectors count samples, so every position is multiplied by the channel count.
 */
#include "tests/sources/source_fixtures.h"

#include "tests/support/acm_writer.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

namespace fixtures {

const std::vector<Input> &inputs() {
    // Built on the first call and then shared, so references into it stay valid. Tests rely on the
    // order through front() and back(), and kInputCount must equal its size.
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

std::vector<int16_t> readAll(SoundSource &source, size_t chunkFrames) {
    const size_t channels = source.channels();
    std::vector<int16_t> out;
    std::vector<int16_t> chunk(chunkFrames * channels);
    for (;;) {
        const size_t n = source.readFrames(chunk.data(), chunkFrames);
        if (n == 0) break;
        EXPECT_LE(n, chunkFrames) << "more frames than asked for";
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(n * channels));
    }
    return out;
}

std::vector<int16_t> readFrames(SoundSource &source, uint64_t frames) {
    std::vector<int16_t> out(frames * source.channels());
    uint64_t done = 0;
    // One call may return fewer frames than asked, so it repeats until done. If the source ends
    // early, the vector is cut to what arrived.
    while (done < frames) {
        const size_t n = source.readFrames(out.data() + done * source.channels(), frames - done);
        if (n == 0) break;
        done += n;
    }
    out.resize(done * source.channels());
    return out;
}

} // namespace fixtures
