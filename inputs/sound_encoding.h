#pragma once

// Encoding a sound file as the games' own ACM or WAVC, through acm/'s encoder.

#include "acm/encoder.h"
#include "base/result.h"
#include "sources/sound_source.h"

#include <functional>
#include <memory>
#include <string>

namespace inputs {

using EncodeOptions = ACMEncodeOptions;
using EncodedFile = ACMEncoded;

// A sound file as the encoder reads it: a sound the player plays (ACM, WAVC, Ogg Vorbis) as the
// player reads it, else any file libsndfile reads.
base::Result<std::unique_ptr<SoundSource>> openSoundFile(const std::string &path);

// Reads input (a sound the player plays: ACM, WAVC, Ogg Vorbis, as the player reads it; else any
// file libsndfile reads) twice in pieces and writes output through a
// temporary file and a rename as the stream is made: a failure keeps what was there, and an
// output that cannot be made is refused before anything is read. Fails about the file at fault.
// progress, when given, follows the encode from 0 to 1.
base::Result<EncodedFile> encodeSoundFile(const std::string &input, const std::string &output,
                                          const EncodeOptions &options,
                                          const std::function<void(double)> &progress = {});

} // namespace inputs
