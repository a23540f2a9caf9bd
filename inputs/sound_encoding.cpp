#include "inputs/sound_encoding.h"

#include "base/files.h"
#include "playback/replace_file.h"
#include "playback/sound_file.h"

namespace inputs {

base::Result<EncodedFile> encodeSoundFile(const std::string &input, const std::string &output,
                                          const EncodeOptions &options) {
    if (const base::Status readable = base::checkReadableFile(input); !readable)
        return base::Failure(readable.failure().text, input);
    const base::Result<playback::SoundFile> sound = playback::readSoundFile(input);
    if (!sound) return sound.failure();
    const base::Result<ACMEncodedBytes> encoded =
        acm_encode(sound->samples, sound->channels, sound->rate, options);
    if (!encoded) return base::Failure(encoded.failure().text, input);
    if (const base::Status written = playback::replaceFile(output, encoded->bytes); !written)
        return written.failure();
    return EncodedFile{encoded->bytes.size(), sound->samples.size() / sound->channels, sound->rate,
                       encoded->colShift, encoded->rowCount};
}

} // namespace inputs
