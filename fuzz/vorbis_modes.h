#pragma once

// The encoder settings whose headers fuzz_vorbis writes before the fuzzed packets; make_seeds
// encodes its seeds' audio packets with the same ones, so that they decode under those headers.

#include <cstdint>

namespace fuzz {

struct VorbisMode {
    uint32_t channels;
    uint32_t rate;
    float quality;
};

inline constexpr VorbisMode kVorbisModes[4] = {
    {1, 8000, 0.0f}, {2, 22050, 0.4f}, {2, 44100, -0.1f}, {1, 11025, 1.0f}};

} // namespace fuzz
