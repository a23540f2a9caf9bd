/*
 * Decides what a path is by asking in a fixed order: a folder that holds a KEY index, then the
 * extension, then the signature in the file's head. The first question with an answer settles it.
 */
#include "inputs/input_kind.h"

#include "archives/biff_data.h"
#include "archives/paths.h"
#include "base/files.h"
#include "inputs/game_folder.h"
#include "sources/kind.h"

namespace inputs {
namespace {

InputKind kindOfHead(base::ByteSpan head) {
    switch (sources::kindOf(head)) {
    case sources::Kind::ACM:
        return InputKind::ACM;
    case sources::Kind::WAVC:
        return InputKind::WAVC;
    case sources::Kind::Vorbis:
        return InputKind::Vorbis;
    case sources::Kind::Unknown:
        break;
    }
    // An archive's signature is asked about only once no sound format has claimed the head.
    return BIFFData::hasSignature(head) ? InputKind::Archive : InputKind::Unknown;
}

InputKind kindOfName(const std::string &path) {
    const std::string extension = paths::lowerASCII(paths::extension(path));
    if (extension == "acm") return InputKind::ACM;
    if (extension == "wav") return InputKind::WAVC;
    if (extension == "ogg") return InputKind::Vorbis;
    if (extension == "mus") return InputKind::Playlist;
    if (extension == "bif" || extension == "biff" || extension == "cbf") return InputKind::Archive;
    if (extension == "key") return InputKind::Game;
    return InputKind::Unknown;
}

} // namespace

base::Result<InputKind> sniff(const std::string &path) {
    if (paths::isDirectory(path) && findKeyFile(path)) return InputKind::Game;
    // Read before the name is consulted, so an unreadable file fails even when its extension would
    // settle its kind.
    const base::Result<std::vector<uint8_t>> head = base::readFile(path, 4);
    if (!head) return base::Failure(head.failure().text, path);
    // The name outranks the bytes: Ogg data named x.wav is WAVC here.
    if (const InputKind named = kindOfName(path); named != InputKind::Unknown) return named;
    return kindOfHead(*head);
}

} // namespace inputs
