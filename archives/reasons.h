#pragma once

// The reasons the archive readers give, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace archives {

inline constexpr base::Phrase kReasons[] = {
    // BIFF archives.
    {"__NOT_BIFF__", "not a BIFF archive"},
    {"__INFLATED_COMPRESSED_AGAIN__", "the inflated archive is compressed again"},
    {"__ARCHIVE_HEADER_CUT__", "the archive ends inside its header"},
    {"__STREAM_PASSES_END__", "the compressed stream passes the end of the archive"},
    {"__COMPRESSED_STREAM__", "the compressed stream"},
    {"__BLOCK_AT_BYTE__", "block %@ at byte %@"},
    {"__BLOCKS_END_EARLY__", "the blocks end before their total of %@ bytes"},
    {"__BLOCK_OUTSIDE__", "%@ lies outside the archive or past its total"},
    {"__BYTES_CANNOT_INFLATE_TO__", "%@ compressed bytes cannot inflate to %@"},
    {"__BLOCK_CANNOT_INFLATE_TO__", "%@: %@ compressed bytes cannot inflate to %@"},
    {"__BLOCKS_CANNOT_INFLATE_TO__", "%@ bytes of blocks cannot inflate to %@"},
    {"__BLOCK_INFLATES_SHORT__", "%@ inflates to %@ of its %@ bytes"},
    // What could not be inflated (the compressed stream, a block), then zlib's reason.
    {"__CANNOT_INFLATE__", "%@ cannot be inflated: %@"},
    // zlib's reasons, in zError's words.
    {"__ZLIB_ERRNO__", "file error"},
    {"__ZLIB_STREAM_ERROR__", "stream error"},
    {"__ZLIB_DATA_ERROR__", "data error"},
    {"__ZLIB_MEM_ERROR__", "insufficient memory"},
    {"__ZLIB_BUF_ERROR__", "buffer error"},
    {"__ZLIB_VERSION_ERROR__", "incompatible version"},
    {"__ZLIB_NEED_DICT__", "need dictionary"},
    // KEY indexes and string tables.
    {"__INDEX_HEADER_CUT__", "the index ends inside its header"},
    {"__STRING_TABLE_EMPTY__", "the string table holds no bytes"},
    {"__STRING_TABLE_HEADER_CUT__", "the string table ends inside its header"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

// zlib's reason for one of its status codes, as zError says it.
base::Text zlibError(int status);

} // namespace archives
