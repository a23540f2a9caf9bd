/*
 * Feeds a sound to the encoder in two passes, analysis and then writing, and commits the output
 * only after finish() succeeds. The first writeACM works from any repeatable read; the second
 * wraps a SoundSource as such a read and hands it on. One status runs through the steps, so the
 * first failure skips those after it.
 */
#include "playback/acm_file.h"

#include "playback/reasons.h"
#include "playback/replace_file.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace playback {

namespace {

// Frames a sound source is asked for at a time.
constexpr size_t kPieceFrames = 4096;

} // namespace

base::Result<ACMEncoded> writeACM(const SoundRead &read, uint32_t channels, uint32_t rate,
                                  const std::string &path, const ACMEncodeOptions &options,
                                  const Refusal &refused) {
    // What the encoder says is about the sound; what the output and the reads say names its file.
    const auto ofSound = [&](const base::Failure &failure) {
        // A failure with neither file nor cause counts as a refusal of the sound and is worded by
        // the caller; any other passes unchanged.
        return failure.file.empty() && !failure.cause ? refused(failure.text) : failure;
    };
    base::Result<ACMEncoder> encoder = ACMEncoder::create(channels, rate, options);
    if (!encoder) return ofSound(encoder.failure());
    base::Result<Replacement> file = Replacement::create(path);
    if (!file) return file.failure();
    // A failed write of the output fails the encoder's startWriting() or write() with it.
    std::optional<base::Failure> output;
    const ACMEncoder::Output toFile = [&](std::span<const uint8_t> bytes) {
        base::Status written = file->write(bytes);
        if (!written) output = written.failure();
        return written;
    };
    base::Status done =
        read([&](std::span<const int16_t> piece) { return encoder->analyse(piece); });
    if (done) done = encoder->startWriting(toFile);
    if (done) done = read([&](std::span<const int16_t> piece) { return encoder->write(piece); });
    base::Result<ACMEncoded> encoded = done ? encoder->finish() : done.failure();
    // The output's own failure goes first, since after passing through the encoder it could be
    // taken for a refusal of the sound.
    if (!encoded) return output ? *output : ofSound(encoded.failure());
    if (base::Status committed = file->commit(); !committed) return committed.failure();
    return encoded;
}

base::Result<ACMEncoded> writeACM(SoundSource &source, const std::string &sound,
                                  const std::string &path, const ACMEncodeOptions &options,
                                  const std::function<void(double)> &progress) {
    const uint32_t channels = source.channels();
    std::vector<int16_t> buffer;
    int reads = 0;
    const SoundRead read = [&](const auto &piece) -> base::Status {
        // The first pass leaves the source at its end; without this rewind the second would not
        // write the samples that were analysed.
        source.PCMSeek(0);
        if (source.PCMTell() != 0) return base::Failure(reason("__SOUND_NOT_REWOUND__"));
        buffer.resize(kPieceFrames * channels);
        // At least 1, so an empty source never divides by zero.
        const double total = static_cast<double>(std::max<uint64_t>(source.PCMTotal(), 1));
        for (size_t got; (got = source.readFrames(buffer.data(), kPieceFrames)) > 0;) {
            if (base::Status taken = piece({buffer.data(), got * channels}); !taken) return taken;
            // Each pass fills half the range: at frame 4096 of 8192 the first reports (0 + 0.5) /
            // 2 = 0.25, the second (1 + 0.5) / 2 = 0.75.
            if (progress)
                progress((reads + std::min(static_cast<double>(source.PCMTell()) / total, 1.0)) /
                         2);
        }
        ++reads;
        // Zero frames ends the loop at the sound's end and on a failed read alike; this tells them
        // apart.
        return source.readFailure();
    };
    return writeACM(read, channels, source.rate(), path, options,
                    [&](const base::Text &why) { return base::Failure(why, sound); });
}

} // namespace playback
