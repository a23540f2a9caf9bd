#pragma once

// Sound files of the formats libsndfile writes (WAV, AIFF, FLAC, Ogg, MP3, with 8-bit, 24-bit,
// floating-point samples...), made for the encoder's reader and the command line.

#include "tests/support/signals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// Writes the sound to path in format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...), its 16-bit samples
// as the format's (k as k / 32768 in floating point, k >> 8 in 8 bits); returns path. Throws when
// it cannot.
std::string writeSoundFile(const std::string &path, const Pcm &pcm, int format);
// Floating-point samples as they are (full scale 1.0), for a floating-point format.
std::string writeSoundFile(const std::string &path, uint32_t rate, uint32_t channels,
                           const std::vector<double> &samples, int format);
// Samples of libsndfile's full scale 2^31: a 24-bit format keeps their top 24 bits.
std::string writeSoundFile(const std::string &path, uint32_t rate, uint32_t channels,
                           const std::vector<int32_t> &samples, int format);

// Makes the FLAC file at path claim `frames` in its stream information, whatever it holds.
void claimFlacFrames(const std::string &path, uint64_t frames);

} // namespace support
