#include "inputs/sound_encoding.h"

#include "base/files.h"
#include "playback/acm_file.h"
#include "playback/sound_file.h"
#include "sources/kind.h"
#include "sources/ogg_links.h"
#include "sources/open.h"

namespace inputs {
namespace {

// Whether the player's own sources read the file: an ACM or WAVC stream, or Ogg Vorbis, whose
// first whole page (as libogg finds it, whatever lies before it) carries the identification
// header; libsndfile, which loses its Vorbis state on a file of that kind it refuses, is handed
// none. A .wav file is a RIFF one as often as WAVC, so the first bytes decide, not the name; other
// Ogg streams (Opus, FLAC) and everything else go to libsndfile.
bool playerReads(const std::string &path) {
    // Room for a page of the largest size past some bytes that are none.
    constexpr size_t kHead = 1 << 17;
    const base::Result<std::vector<uint8_t>> head = base::readFile(path, kHead);
    if (!head) return false;
    switch (sources::kindOf(*head)) {
    case sources::Kind::ACM:
    case sources::Kind::WAVC:
        return true;
    case sources::Kind::Vorbis:
        return sources::beginsAsOggVorbis(*head);
    case sources::Kind::Unknown:
        break;
    }
    return false;
}

} // namespace

base::Result<std::unique_ptr<SoundSource>> openSoundFile(const std::string &path) {
    return playerReads(path) ? sources::open(path) : playback::openSoundFile(path);
}

base::Result<EncodedFile> encodeSoundFile(const std::string &input, const std::string &output,
                                          const EncodeOptions &options,
                                          const std::function<void(double)> &progress) {
    auto sound = openSoundFile(input);
    if (!sound) return sound.failure();
    return playback::writeACM(*sound.value(), input, output, options, progress);
}

} // namespace inputs
