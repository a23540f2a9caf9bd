#include "inputs/sound_encoding.h"

#include "base/files.h"
#include "playback/acm_file.h"
#include "playback/sound_file.h"
#include "sources/kind.h"
#include "sources/open.h"

#include <algorithm>
#include <string_view>

namespace inputs {
namespace {

// Whether the player's own sources read the file: an ACM or WAVC stream, or Ogg Vorbis, whose
// first page carries the identification header (after 27 bytes and the page's segment table). A
// .wav file is a RIFF one as often as WAVC, so the first bytes decide, not the name; other Ogg
// streams (Opus, FLAC) and everything else go to libsndfile.
bool playerReads(const std::string &path) {
    constexpr size_t kSegments = 26, kHeader = 27;
    constexpr std::string_view kVorbis = "\x01vorbis";
    const base::Result<std::vector<uint8_t>> head = base::readFile(path, kHeader + 255 + 7);
    if (!head) return false;
    switch (sources::kindOf(*head)) {
    case sources::Kind::ACM:
    case sources::Kind::WAVC:
        return true;
    case sources::Kind::Vorbis: {
        if (head->size() <= kSegments) return false;
        const size_t packet = kHeader + (*head)[kSegments];
        return head->size() >= packet + kVorbis.size() &&
               std::equal(kVorbis.begin(), kVorbis.end(), head->begin() + packet,
                          [](char v, uint8_t b) { return static_cast<uint8_t>(v) == b; });
    }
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
