// The encoder on a minute of music made by tests/support (22050 Hz stereo: chords, a bass line,
// drums, hiss), at a range of bit rates and lossless, on one thread. Counters, per bit rate:
//   kbps        the rate the file reached, headers included
//   size_pct    the file against the 16-bit PCM it came from
//   snr_db      the decoded stream against the input, over the whole minute
//   snr_past_start_db  the same from value fadeValues on: the music starts on a drum hit, and
//               from its zero state the decoder cannot follow such a start (acm/encoder.h)
//   x_realtime  seconds of sound encoded per second
// and for lossless, exact = 1 when the decoded stream is the input sample for sample.

#include "acm/acm.h"
#include "acm/encoder.h"
#include "tests/support/signals.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kSeconds = 60;

const support::Pcm &music() {
    static const support::Pcm pcm =
        support::makeMusic(kRate, kChannels, uint64_t{kSeconds} * kRate);
    return pcm;
}

struct Memory {
    const std::vector<uint8_t> *bytes;
    size_t pos;
};

int readMemory(void *dst, int size, int count, void *handle) {
    Memory &m = *static_cast<Memory *>(handle);
    const size_t n = std::min(static_cast<size_t>(size) * count, m.bytes->size() - m.pos);
    std::memcpy(dst, m.bytes->data() + m.pos, n);
    m.pos += n;
    return static_cast<int>(n);
}

// The whole stream through the decoder; empty when it does not open.
std::vector<int16_t> decode(const std::vector<uint8_t> &bytes) {
    Memory m{&bytes, 0};
    ACMStream *acm = nullptr;
    if (acm_open_decoder(&acm, &m, {readMemory, nullptr, nullptr, nullptr}, 0) < 0) return {};
    std::vector<int16_t> out(uint64_t{acm_pcm_total(acm)} * acm_channels(acm));
    const uint32_t bytesWanted = static_cast<uint32_t>(out.size() * 2);
    const int got = acm_read_loop(acm, out.data(), bytesWanted, 0, 2, 1);
    acm_close(acm);
    out.resize(got > 0 ? static_cast<size_t>(got) / 2 : 0);
    return out;
}

void report(benchmark::State &state, const ACMEncoded &encoded) {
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
    const support::Pcm &pcm = music();
    ACMEncodeOptions options;
    options.bitrate = static_cast<uint32_t>(state.range(0));
    base::Result<ACMEncoded> encoded = base::Failure("not run");
    for (auto _ : state) {
        encoded = acm_encode(pcm.samples, kChannels, kRate, options);
        benchmark::DoNotOptimize(encoded);
    }
    if (!encoded) {
        state.SkipWithError(encoded.failure().reason.c_str());
        return;
    }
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
    const support::Pcm &pcm = music();
    ACMEncodeOptions options;
    options.lossless = true;
    base::Result<ACMEncoded> encoded = base::Failure("not run");
    for (auto _ : state) {
        encoded = acm_encode(pcm.samples, kChannels, kRate, options);
        benchmark::DoNotOptimize(encoded);
    }
    if (!encoded) {
        state.SkipWithError(encoded.failure().reason.c_str());
        return;
    }
    report(state, *encoded);
    state.counters["exact"] = decode(encoded->bytes) == pcm.samples;
}
BENCHMARK(BM_EncodeLossless)->Unit(benchmark::kMillisecond);

} // namespace
