#pragma once

// Ogg files as libogg's page sync sees them: the first link of a chained file (the bytes a Vorbis
// source hands its decoder), and whether the file begins as Ogg Vorbis.

#include "base/bytes.h"

#include <cstddef>

namespace sources {

// Where the first link ends: at the first whole page (its checksum right) of a logical stream
// that none of the pages opening the file began; the size of the bytes when none follows.
// libvorbisfile 1.3.7 parses every link of a chained file as it opens it, refuses the whole file
// when a later link is damaged, and then loses what it had parsed of the links before (a codebook
// setup of 12 to 30 KB each); a source that plays only the first link need not show it the others.
size_t firstOggLinkSize(base::ByteSpan bytes);

// Whether the first whole page (its checksum right, whatever lies before it), as libogg finds it
// for libvorbisfile and libsndfile, begins with a Vorbis identification header.
bool beginsAsOggVorbis(base::ByteSpan bytes);

} // namespace sources
