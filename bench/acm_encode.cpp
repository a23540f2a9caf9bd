// The encoder on sounds made by tests/support, on one thread:
//   music        a minute of 22050 Hz stereo: chords, a bass line, drums, hiss
//   loud_square  ten seconds of square waves at 0.95 of full scale, 22050 Hz stereo
//   loud_start   ten seconds of a cosine at 0.95 of full scale from its peak, 22050 Hz mono
//   quiet_gap    1600 frames of full-scale squares with a quiet stretch before the last block,
//                22250 Hz mono: the blocks around the gap are made again many times
// at a range of bit rates and lossless. Counters, per row:
//   asked_kbps, kbps  the rate asked for and the one the file reached, headers included
//   size_pct          the file against the 16-bit PCM it came from
//   snr_db            the decoded stream against the input, over the whole sound
//   snr_past_start_db the same from value fadeValues on: from its zero state the decoder cannot
//                     follow a loud start (acm/encoder.h)
//   max_error         the largest error past there, as the encoder states it
//   retries           the analyses of blocks it made again (acm/encoder.h)
//   x_realtime        seconds of sound encoded per second
// Lossless rows: exact = 1 when the decoded stream is the input sample for sample, and flac_pct,
// the same sound as FLAC at libFLAC's level 5 (the flac tool's default) and 8, through libsndfile.
// BM_EncodeHour: an hour of the music (the minute over and over) read twice in pieces, the
// stream going nowhere; peak_heap_mb is the most the heap held meanwhile above what it held
// before (tests/support/heap).

#include "acm/encoder.h"
#include "tests/acm/memory_input.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/signals.h"

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <cstring>
#include <map>
#include <optional>

namespace {

constexpr uint32_t kRate = 22050;

enum Sound { Music, LoudSquare, LoudStart, QuietGap };

const support::Pcm &sound(int which) {
    static const std::map<int, support::Pcm> sounds = {
        {Music, support::makeMusic(kRate, 2, 60ull * kRate)},
        {LoudSquare, support::makeSignal(support::Signal::LoudSquare, kRate, 2, 10ull * kRate)},
        {LoudStart, support::makeSignal(support::Signal::PeakStart, kRate, 1, 10ull * kRate)},
        {QuietGap, support::makeSignal(support::Signal::QuietGap, 22250, 1, 1600)},
    };
    return sounds.at(which);
}

// The whole stream through the decoder; empty when it does not open.
std::vector<int16_t> decode(const std::vector<uint8_t> &bytes) {
    acmtest::MemoryInput input(bytes);
    int code = 0;
    const acmtest::Stream stream = acmtest::open(input, &code);
    return stream ? acmtest::readAll(stream.get()) : std::vector<int16_t>();
}

// The sound encoded as often as the benchmark runs, its counters set; false, the benchmark
// skipped with the encoder's reason, when it refuses.
bool encode(benchmark::State &state, const support::Pcm &pcm, const ACMEncodeOptions &options) {
    base::Result<ACMEncodedBytes> encoded = base::Failure("not run");
    for (auto _ : state) {
        encoded = acm_encode(pcm.samples, pcm.channels, pcm.rate, options);
        benchmark::DoNotOptimize(encoded);
    }
    if (!encoded) {
        state.SkipWithError(encoded.failure().reason.c_str());
        return false;
    }
    const std::vector<int16_t> decoded = decode(encoded->bytes);
    const double seconds = static_cast<double>(pcm.frames()) / pcm.rate;
    state.counters["asked_kbps"] = encoded->askedKbps;
    state.counters["kbps"] = encoded->kbps;
    state.counters["size_pct"] = 100.0 * encoded->bytes.size() / (pcm.samples.size() * 2.0);
    state.counters["snr_db"] = support::snrDecibels(pcm.samples, decoded);
    state.counters["max_error"] = encoded->maxError;
    state.counters["retries"] = encoded->retries;
    if (decoded.size() == pcm.samples.size()) {
        const auto skip = static_cast<std::ptrdiff_t>(encoded->fadeValues);
        state.counters["snr_past_start_db"] =
            support::snrDecibels({pcm.samples.begin() + skip, pcm.samples.end()},
                                 {decoded.begin() + skip, decoded.end()});
    }
    state.counters["exact"] = decoded == pcm.samples;
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * seconds, benchmark::Counter::kIsRate);
    return true;
}

void BM_Encode(benchmark::State &state) {
    ACMEncodeOptions options;
    options.bitrate = static_cast<uint32_t>(state.range(1));
    encode(state, sound(static_cast<int>(state.range(0))), options);
}
BENCHMARK(BM_Encode)
    ->ArgNames({"sound", "kbps"})
    ->ArgsProduct({{Music}, {88, 132, 176, 220, 282, 352, 441}})
    ->ArgsProduct({{LoudSquare}, {88, 176, 352}})
    ->ArgsProduct({{LoudStart}, {88, 176, 352}})
    ->ArgsProduct({{QuietGap}, {100}})
    ->Unit(benchmark::kMillisecond);

// The sound as FLAC through libsndfile at the level (0 to 8): its size in bytes, or none.
std::optional<size_t> flacSize(const support::Pcm &pcm, int level) {
    struct Memory {
        std::vector<uint8_t> bytes;
        sf_count_t position = 0;
    } memory;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void *m) {
        return static_cast<sf_count_t>(static_cast<Memory *>(m)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void *m) {
        Memory &mem = *static_cast<Memory *>(m);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? mem.position
                                                     : static_cast<sf_count_t>(mem.bytes.size());
        return mem.position = base + offset;
    };
    io.read = [](void *, sf_count_t, void *) -> sf_count_t { return 0; };
    io.write = [](const void *data, sf_count_t count, void *m) {
        Memory &mem = *static_cast<Memory *>(m);
        const size_t end = static_cast<size_t>(mem.position + count);
        if (mem.bytes.size() < end) mem.bytes.resize(end);
        std::memcpy(mem.bytes.data() + mem.position, data, static_cast<size_t>(count));
        mem.position += count;
        return count;
    };
    io.tell = [](void *m) { return static_cast<Memory *>(m)->position; };
    SF_INFO info{};
    info.samplerate = static_cast<int>(pcm.rate);
    info.channels = static_cast<int>(pcm.channels);
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file) return std::nullopt;
    double compression = level / 8.0;
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    const auto frames = static_cast<sf_count_t>(pcm.frames());
    const bool written = sf_writef_short(file, pcm.samples.data(), frames) == frames;
    sf_close(file);
    if (!written) return std::nullopt;
    return memory.bytes.size();
}

void BM_EncodeLossless(benchmark::State &state) {
    const support::Pcm &pcm = sound(static_cast<int>(state.range(0)));
    ACMEncodeOptions options;
    options.lossless = true;
    if (!encode(state, pcm, options)) return;
    for (const int level : {5, 8})
        if (const std::optional<size_t> flac = flacSize(pcm, level))
            state.counters["flac" + std::to_string(level) + "_pct"] =
                100.0 * static_cast<double>(*flac) / (pcm.samples.size() * 2.0);
}
BENCHMARK(BM_EncodeLossless)
    ->ArgName("sound")
    ->Arg(Music)
    ->Arg(LoudSquare)
    ->Arg(LoudStart)
    ->Unit(benchmark::kMillisecond);

// An hour of the music, read twice as a file would be, in pieces of 4096 frames.
void BM_EncodeHour(benchmark::State &state) {
    const support::Pcm &minute = sound(Music);
    ACMEncodeOptions options;
    options.lossless = state.range(0) != 0;
    const std::span<const int16_t> all = minute.samples;
    constexpr size_t kPiece = 4096 * 2;
    const auto readHour = [&](auto &&take) {
        for (int m = 0; m < 60; ++m)
            for (size_t done = 0; done < all.size(); done += kPiece)
                if (!take(all.subspan(done, std::min(kPiece, all.size() - done)))) return false;
        return true;
    };
    uint64_t bytes = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        const support::HeapPeak heap;
        auto encoder = ACMEncoder::create(2, kRate, options);
        bytes = 0;
        bool done = encoder && readHour([&](auto piece) { return !!encoder->analyse(piece); });
        done = done && encoder->startWriting([&](std::span<const uint8_t> b) {
            bytes += b.size();
            return base::Status();
        });
        done = done && readHour([&](auto piece) { return !!encoder->write(piece); });
        done = done && encoder->finish();
        if (!done) {
            state.SkipWithError("the encode failed");
            return;
        }
        peak = heap.above();
    }
    state.counters["peak_heap_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["kbps"] = static_cast<double>(bytes) * 8 / 3600 / 1000;
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 3600, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeHour)
    ->ArgName("lossless")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
