#pragma once

// The first link of a chained Ogg file: the bytes a Vorbis source hands its decoder.

#include "base/bytes.h"

#include <cstddef>

namespace sources {

// Where the first link ends: at the first whole page (its checksum right) of a logical stream
// that none of the pages opening the file began; the size of the bytes when none follows.
// libvorbisfile 1.3.7 parses every link of a chained file as it opens it, refuses the whole file
// when a later link is damaged, and then loses what it had parsed of the links before (a codebook
// setup of 12 to 30 KB each); a source that plays only the first link need not show it the others.
size_t firstOggLinkSize(base::ByteSpan bytes);

} // namespace sources
