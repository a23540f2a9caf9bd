#pragma once

// What kind of sound an input is, from its first bytes alone: the one look that decides which
// decoder is asked (the decoder may still refuse what follows).

#include "base/bytes.h"

namespace sources {

enum class Kind {
    Unknown,
    ACM,    // the ACM signature
    WAVC,   // an ACM stream behind a WAVC header ("WAVC")
    Vorbis, // an Ogg stream ("OggS"), decoded as Vorbis
};

Kind kindOf(base::ByteSpan bytes);

} // namespace sources
