#include "playback/sound_file.h"

#include "acm/reasons.h"
#include "base/files.h"
#include "playback/reasons.h"

#include <sndfile.h>

#include <limits>

namespace playback {

base::Result<SoundFile> readSoundFile(const std::string &path) {
    if (base::Status regular = base::refuseNonRegularFile(path); !regular)
        return base::Failure(regular.failure().text, path);
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return base::Failure(sf_strerror(nullptr), path);
    SoundFile sound;
    sound.rate = info.samplerate > 0 ? static_cast<uint32_t>(info.samplerate) : 0;
    sound.channels = info.channels > 0 ? static_cast<uint32_t>(info.channels) : 0;
    const uint64_t values = static_cast<uint64_t>(info.frames) * sound.channels;
    if (info.frames < 0 || values > std::numeric_limits<uint32_t>::max()) {
        sf_close(file);
        return base::Failure(acm::reason("__SOUND_TOO_LONG_FOR_ACM__"), path);
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sound.samples.resize(values);
    const sf_count_t got = sf_readf_short(file, sound.samples.data(), info.frames);
    const int error = sf_error(file);
    const std::string why = sf_strerror(file);
    sf_close(file);
    if (got != info.frames || error != SF_ERR_NO_ERROR)
        return base::Failure(base::Text(reason("__SOUND_NOT_READ_TO_END__"), {why}), path);
    return sound;
}

} // namespace playback
