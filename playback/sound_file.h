#pragma once

// Any sound file that libsndfile reads (WAV, AIFF, FLAC, Ogg, MP3, ...) as a sound source, read
// in pieces from the file as it is asked for: what the encoder takes besides the player's own
// kinds. Samples of any width or kind come as the nearest 16-bit value, full scale (1.0 for
// floating point) being 32768, those past it clipped. They are rounded, not dithered: a file that
// holds 16-bit values, whatever its format, gives them back exactly (so a lossless encode of it
// is lossless), and the rounding's error, at most half a step (-101 dB of full scale), lies far
// below what a lossy stream leaves, where dither's only use, breaking up the rounding error of a
// very quiet passage, would be lost anyway.
//
// Libraries below libsndfile (libmpg123) print their complaints on standard error; while the
// source calls libsndfile, standard error goes to a file of its own, whose lines are logged and
// lend a failure its words. So the source is for a tool's one thread at a time: whatever another
// thread prints meanwhile is logged too.

#include "base/result.h"
#include "sources/sound_source.h"

#include <memory>
#include <string>

namespace playback {

// PCMTotal() is the length the file says it has; reading fails where the file ends before it. A
// file that gives no length (a FLAC stream may not) counts the frames read so far.
base::Result<std::unique_ptr<SoundSource>> openSoundFile(const std::string &path);

} // namespace playback
