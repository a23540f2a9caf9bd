#pragma once

// Writing the games' own format: a sound encoded to an ACM (or WAVC) file through a file beside
// it, which takes the file's place only once the stream is complete; a failure keeps the old
// file. The file beside is made before anything is read, so an output that cannot be written is
// refused at once. The sound is read twice, from its start each time (acm/encoder.h), and the
// stream is written as it is made.

#include "acm/encoder.h"
#include "base/result.h"
#include "sources/sound_source.h"

#include <functional>
#include <span>
#include <string>

namespace playback {

// One read of a sound from its start to its end: its samples, interleaved, handed to `piece` any
// number at a time; the first failure there or in the read ends it.
using SoundRead =
    std::function<base::Status(const std::function<base::Status(std::span<const int16_t>)> &piece)>;

// What the encoder says of the sound it refuses (its channels, rate or length), made a failure by
// the caller; the output's and the reads' failures come as they are.
using Refusal = std::function<base::Failure(const base::Text &why)>;
base::Result<ACMEncoded> writeACM(const SoundRead &read, uint32_t channels, uint32_t rate,
                                  const std::string &path, const ACMEncodeOptions &options,
                                  const Refusal &refused);

// A sound source's two reads from frame 0; where the source stops short, its own failure. The
// encoder's refusals name the sound by `sound`. progress, when given, follows both reads from 0
// to 1.
base::Result<ACMEncoded> writeACM(SoundSource &source, const std::string &sound,
                                  const std::string &path, const ACMEncodeOptions &options,
                                  const std::function<void(double)> &progress = {});

} // namespace playback
