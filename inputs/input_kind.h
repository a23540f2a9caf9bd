#pragma once

// What an input is, decided once for both programs before anything opens it.

#include "base/result.h"

#include <string>

namespace inputs {

enum class InputKind {
    Unknown,  // neither its first bytes nor its name say
    ACM,      // a sound: named .acm, or with the ACM signature
    WAVC,     // a sound: named .wav, or an ACM stream behind a WAVC header
    Vorbis,   // a sound: named .ogg, or an Ogg stream
    Playlist, // a MUS playlist, named .mus (a text has no signature)
    Archive,  // a game archive: named .bif, .biff or .cbf, or in any of its forms
    Game,     // a game: its KEY index (named .key), or the folder that holds it
};

// A folder is a game when it holds a KEY index. A file by the name's extension (letter case
// ignored), else by the first bytes when they carry a sound's or an archive's signature. Fails
// with the system's reason for what cannot be read, before anything opens it in a way that could
// block (another folder, a named pipe).
base::Result<InputKind> sniff(const std::string &path);

} // namespace inputs
