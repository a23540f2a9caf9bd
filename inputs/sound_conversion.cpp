/*
 * Converts interleaved 16-bit samples in two stages: channels are remixed first, then the rate is
 * changed. The resampler therefore works on the target's channel count. It pulls its input through
 * readSamples, whose Reading remembers the place between calls.
 */
#include "inputs/sound_conversion.h"

#include "inputs/reasons.h"
#include "playback/resampler.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace inputs {
namespace {

std::vector<int16_t> remixed(std::span<const int16_t> samples, uint32_t channels,
                             uint32_t toChannels) {
    if (channels == toChannels) return {samples.begin(), samples.end()};
    // Whole frames only: leftover samples that do not fill a frame are dropped.
    const size_t frames = samples.size() / channels;
    std::vector<int16_t> out(frames * toChannels);
    for (size_t f = 0; f < frames; ++f) {
        const int16_t *frame = &samples[f * channels];
        if (toChannels == 1) {
            int64_t sum = 0;
            for (uint32_t c = 0; c < channels; ++c) sum += frame[c];
            // The mean of the channels, which always fits 16 bits: 100 and 201 give 150.5, rounded
            // to 151.
            out[f] = static_cast<int16_t>(std::lround(static_cast<double>(sum) / channels));
        } else {
            out[f * 2] = frame[0];
            // Mono goes to both sides; of more than two channels the first two are kept.
            out[f * 2 + 1] = frame[channels > 1 ? 1 : 0];
        }
    }
    return out;
}

// What the resampler reads: the samples from where it has come.
struct Reading {
    std::span<const int16_t> samples;
    size_t at = 0;
};

size_t readSamples(void *context, int16_t *out, size_t count) {
    auto &reading = *static_cast<Reading *>(context);
    // Hands out fewer than asked near the end, and 0 once all is read.
    const size_t n = std::min(count, reading.samples.size() - reading.at);
    std::copy_n(reading.samples.begin() + static_cast<std::ptrdiff_t>(reading.at), n, out);
    reading.at += n;
    return n;
}

} // namespace

base::Result<std::vector<int16_t>> convertSound(std::span<const int16_t> samples, uint32_t rate,
                                                uint32_t channels, uint32_t toRate,
                                                uint32_t toChannels) {
    if (toChannels < 1 || toChannels > 2 || channels < 1)
        return base::Failure(base::Text(reason("__CHANNELS_CANNOT_BE_MADE__"),
                                        {std::to_string(channels), std::to_string(toChannels)}));
    std::vector<int16_t> mixed = remixed(samples, channels, toChannels);
    if (rate == toRate || rate == 0 || toRate == 0) return mixed;

    const uint64_t frames = mixed.size() / toChannels;
    // Rounded up so that a last partial frame keeps its place: 1001 frames from 44100 to 22050
    // make 501.
    const auto outFrames =
        static_cast<uint64_t>(std::ceil(static_cast<double>(frames) * toRate / rate));
    playback::Resampler resampler;
    resampler.prepare(rate, toRate, toChannels);
    Reading reading{mixed};
    std::vector<float> resampled(outFrames * toChannels);
    // In pieces the resampler's frame count holds.
    constexpr uint64_t kPiece = 1 << 16;
    // 150000 frames go as 65536, 65536 and 18928. The same resampler and reading serve every
    // piece, so each goes on where the one before stopped.
    for (uint64_t done = 0; done < outFrames; done += kPiece) {
        const auto piece = static_cast<uint32_t>(std::min(kPiece, outFrames - done));
        resampler.process(&resampled[done * toChannels], piece, readSamples, &reading);
    }
    std::vector<int16_t> out(resampled.size());
    std::transform(resampled.begin(), resampled.end(), out.begin(), [](float v) {
        // Clamped before the cast, so that a peak beyond the 16-bit range stays at its limit and
        // does not wrap to the other sign.
        return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    });
    return out;
}

} // namespace inputs
