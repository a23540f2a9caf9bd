#include "inputs/sound_encoding.h"

#include "playback/acm_file.h"
#include "playback/sound_file.h"

namespace inputs {

base::Result<EncodedFile> encodeSoundFile(const std::string &input, const std::string &output,
                                          const EncodeOptions &options,
                                          const std::function<void(double)> &progress) {
    auto sound = playback::openSoundFile(input);
    if (!sound) return sound.failure();
    return playback::writeACM(*sound.value(), input, output, options, progress);
}

} // namespace inputs
