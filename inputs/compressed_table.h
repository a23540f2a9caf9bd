#pragma once

// The sound entries' sizes of a compressed archive, read without inflating it whole: a
// block-compressed archive ("BIFC") walks its block headers and inflates only the blocks that
// hold the archive's header and file table; an archive of one stream ("BIF ") inflates its stream
// up to the end of the table, letting the bytes before it go as they come. Neither holds more
// than the table and a small window in memory.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace inputs {

using ArchiveSizes = std::map<uint32_t, uint32_t>; // entry sizes by file index

// A block-compressed archive's; none for another, or one that cannot be read so (the whole read
// then says why).
std::optional<ArchiveSizes> blockArchiveTable(const std::string &path);
// An archive of one stream's, as blockArchiveTable; none too when stop says so, which is asked
// between pieces of the stream.
std::optional<ArchiveSizes> streamArchiveTable(const std::string &path,
                                               const std::function<bool()> &stop);

} // namespace inputs
