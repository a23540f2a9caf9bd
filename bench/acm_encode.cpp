// The encoder on a minute of music made by tests/support (22050 Hz stereo: chords, a bass line,
// drums, hiss), at a range of bit rates and lossless, on one thread. Counters, per bit rate:
//   kbps        the rate the file reached, headers included
//   size_pct    the file against the 16-bit PCM it came from
//   snr_db      the decoded stream against the input, over the whole minute
//   snr_past_start_db  the same from value fadeValues on: the music starts on a drum hit, and
//               from its zero state the decoder cannot follow such a start (acm/encoder.h)
//   x_realtime  seconds of sound encoded per second
// and for lossless, exact = 1 when the decoded stream is the input sample for sample.

#include "acm/encoder.h"
#include "tests/acm/memory_input.h"
#include "tests/support/signals.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kSeconds = 60;

const support::Pcm &music() {
    static const support::Pcm pcm =
        support::makeMusic(kRate, kChannels, uint64_t{kSeconds} * kRate);
    return pcm;
}

// The whole stream through the decoder; empty when it does not open.
std::vector<int16_t> decode(const std::vector<uint8_t> &bytes) {
    acmtest::MemoryInput input(bytes);
    int code = 0;
    const acmtest::Stream stream = acmtest::open(input, &code);
    return stream ? acmtest::readAll(stream.get()) : std::vector<int16_t>();
}

// The music encoded as often as the benchmark runs; none, the benchmark skipped with the
// encoder's reason, when it refuses.
std::optional<ACMEncodedBytes> encodeMusic(benchmark::State &state,
                                           const ACMEncodeOptions &options) {
    const support::Pcm &pcm = music();
    base::Result<ACMEncodedBytes> encoded = base::Failure("not run");
    for (auto _ : state) {
        encoded = acm_encode(pcm.samples, kChannels, kRate, options);
        benchmark::DoNotOptimize(encoded);
    }
    if (!encoded) {
        state.SkipWithError(encoded.failure().reason.c_str());
        return std::nullopt;
    }
    return std::move(encoded).value();
}

void report(benchmark::State &state, const ACMEncodedBytes &encoded) {
    const support::Pcm &pcm = music();
    const std::vector<int16_t> decoded = decode(encoded.bytes);
    const double size = static_cast<double>(encoded.bytes.size());
    state.counters["kbps"] = size * 8 / kSeconds / 1000;
    state.counters["size_pct"] = 100 * size / (pcm.samples.size() * 2.0);
    state.counters["snr_db"] = support::snrDecibels(pcm.samples, decoded);
    if (decoded.size() == pcm.samples.size()) {
        const auto skip = static_cast<std::ptrdiff_t>(encoded.fadeValues);
        state.counters["snr_past_start_db"] =
            support::snrDecibels({pcm.samples.begin() + skip, pcm.samples.end()},
                                 {decoded.begin() + skip, decoded.end()});
    }
    state.counters["frames_ok"] = decoded.size() == pcm.samples.size();
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

void BM_Encode(benchmark::State &state) {
    ACMEncodeOptions options;
    options.bitrate = static_cast<uint32_t>(state.range(0));
    const std::optional<ACMEncodedBytes> encoded = encodeMusic(state, options);
    if (!encoded) return;
    report(state, *encoded);
    state.counters["asked_kbps"] = static_cast<double>(options.bitrate);
}
BENCHMARK(BM_Encode)
    ->ArgName("kbps")
    ->Arg(88)
    ->Arg(132)
    ->Arg(176)
    ->Arg(220)
    ->Arg(282)
    ->Arg(352)
    ->Arg(441)
    ->Unit(benchmark::kMillisecond);

void BM_EncodeLossless(benchmark::State &state) {
    ACMEncodeOptions options;
    options.lossless = true;
    const std::optional<ACMEncodedBytes> encoded = encodeMusic(state, options);
    if (!encoded) return;
    report(state, *encoded);
    state.counters["exact"] = decode(encoded->bytes) == music().samples;
}
BENCHMARK(BM_EncodeLossless)->Unit(benchmark::kMillisecond);

} // namespace
