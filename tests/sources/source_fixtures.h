#pragma once

// Shared fixtures of the source tests: generated inputs of both kinds, whole reads.

#include "base/bytes.h"
#include "sources/sound_source.h"
#include "tests/support/log_capture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

enum class Kind { ACM, Vorbis };

struct Input {
    std::string name;
    Kind kind;
    uint32_t rate;
    uint32_t channels;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> pcm; // what was encoded
};

// A plain stereo ACM, a WAVC mono ACM, stereo and mono Ogg Vorbis: tone and noise, not a whole
// number of decoder blocks or Vorbis pages long.
const std::vector<Input> &inputs();
constexpr size_t kInputCount = 4;

// Reads the source to its end in chunks of chunkFrames frames; every fill is checked to stay
// within what was asked.
std::vector<int16_t> readAll(SoundSource &source, size_t chunkFrames = 1027);
std::vector<int16_t> readFrames(SoundSource &source, uint64_t frames);

using support::LogCapture;

} // namespace fixtures
