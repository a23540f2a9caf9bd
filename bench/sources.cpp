// Decoding speed of the sound sources: one minute of stereo tone and noise, read the way the
// sample pump reads it, as ACM and as Ogg Vorbis. Counter x_realtime: seconds of audio decoded
// per second.

#include "sources/open.h"
#include "tests/support/acm_writer.h"
#include "tests/support/vorbis_writer.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kChannels = 2;
constexpr uint64_t kFrames = 60ull * kRate;
constexpr size_t kBufferFrames = 1024; // a typical audio callback

const support::Pcm &pcm() {
    static const support::Pcm p =
        support::makeSignal(support::Signal::ToneAndNoise, kRate, kChannels, kFrames);
    return p;
}

// The game files' layout (col_shift 7, so the inverse transform runs) with columns packed by a
// mix of the unpackers; the content is random, not the PCM above.
std::vector<uint8_t> packedACM() {
    static const uint32_t codes[] = {0, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 4, 6, 8};
    return support::randomPackedACM(kFrames, kRate, 7, 16, codes, 5);
}

void readSource(benchmark::State &state, const std::vector<uint8_t> &bytes) {
    sources::Opened source = sources::open(base::makeBytes(bytes));
    if (!source) {
        state.SkipWithError("the source did not build");
        return;
    }
    std::vector<int16_t> buffer(kBufferFrames * source->channels());
    uint64_t framesRead = 0;
    for (auto _ : state) {
        size_t n = source->readFrames(buffer.data(), kBufferFrames);
        if (n == 0) {
            source->PCMSeek(0);
            n = source->readFrames(buffer.data(), kBufferFrames);
        }
        framesRead += n;
        benchmark::DoNotOptimize(buffer.data());
    }
    const double seconds = double(framesRead) / source->rate();
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(framesRead * 2 * source->channels()));
}

void BM_ACMLossless(benchmark::State &state) {
    static const auto bytes = support::encodeLosslessACM(pcm().samples, kChannels, kRate);
    readSource(state, bytes);
}

void BM_ACMPackedColShift7(benchmark::State &state) {
    static const auto bytes = packedACM();
    readSource(state, bytes);
}

void BM_VorbisQuality5(benchmark::State &state) {
    static const auto bytes = support::writeVorbis(pcm(), 0.5f);
    readSource(state, bytes);
}

BENCHMARK(BM_ACMLossless)->UseRealTime();
BENCHMARK(BM_ACMPackedColShift7)->UseRealTime();
BENCHMARK(BM_VorbisQuality5)->UseRealTime();

} // namespace
