#pragma once

// The reasons the sound sources give, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace sources {

inline constexpr base::Phrase kReasons[] = {
    // Inputs that neither decoder takes.
    {"__FILE_IS_EMPTY__", "the file is empty"},
    {"__ENTRY_IS_EMPTY__", "the entry is empty"},
    {"__NOT_ACM_OR_VORBIS__", "not an ACM stream or an Ogg Vorbis file"},
    // Where a read stopped: what stopped it (a decoder's message), the frame, the frames in all.
    {"__DECODER_STOPPED_AT__", "%@ at frame %@ of %@"},
    {"__STREAM_ENDS_AT__", "the stream ends at frame %@ of %@"},
    // The ACM decoder's messages, in acm_strerror's words.
    {"__ACM_ERROR__", "ACM error"},
    {"__ACM_CANNOT_OPEN__", "Cannot open file"},
    {"__ACM_NOT_ACM__", "Not an ACM file"},
    {"__ACM_READ_ERROR__", "Read error"},
    {"__ACM_BAD_FORMAT__", "Bad format"},
    {"__ACM_CORRUPT__", "Corrupt file"},
    {"__ACM_UNEXPECTED_EOF__", "Unexpected end of file"},
    {"__ACM_NOT_SEEKABLE__", "Stream not seekable"},
    {"__ACM_UNKNOWN_ERROR__", "Unknown error"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

// The ACM decoder's message for one of its error codes (acm/acm.h), as acm_strerror says it.
base::Text decoderError(int code);

} // namespace sources
