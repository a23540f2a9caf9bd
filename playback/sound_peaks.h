#pragma once

// The peaks of one sound that no renderer plays (the entry an archive window has selected), from
// one decode of its bytes on the calling thread, a stretch at a time, so that the caller can stop
// between two and tell its readers how far it has come.

#include "base/bytes.h"
#include "base/result.h"
#include "playback/peaks.h"

#include <cstdint>
#include <memory>
#include <vector>

class SoundSource;

namespace playback {

class SoundPeaks {
public:
    // The sound in bytes; why not, when no source accepts them.
    static base::Result<std::unique_ptr<SoundPeaks>> open(base::Bytes bytes);
    ~SoundPeaks();
    SoundPeaks(const SoundPeaks &) = delete;
    SoundPeaks &operator=(const SoundPeaks &) = delete;

    // Filled as next() decodes, for readers on any thread.
    const std::shared_ptr<const Peaks> &peaks() const { return _shared; }
    // Decodes the next stretch into the peaks; false once the sound is through and they are
    // finished.
    bool next();

private:
    explicit SoundPeaks(std::unique_ptr<SoundSource> source);

    std::unique_ptr<SoundSource> _source;
    std::shared_ptr<Peaks> _peaks;
    std::shared_ptr<const Peaks> _shared;
    std::vector<int16_t> _samples;
};

} // namespace playback
