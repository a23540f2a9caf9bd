#pragma once

// Any sound file that libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis, ...), as 16-bit samples:
// what the encoder starts from.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace playback {

struct SoundFile {
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples; // interleaved, channel 0 first
};

// Floating-point samples beyond full scale are clipped, not wrapped.
base::Result<SoundFile> readSoundFile(const std::string &path);

} // namespace playback
