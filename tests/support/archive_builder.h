#pragma once

// Builders for the game's archive files: KEY index, BIFF archives in their three forms, TLK
// string table. Every field the readers look at can be chosen, so tests can also build damage.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Archive index in bits 20-31, file index in bits 0-13.
uint32_t makeLocator(uint32_t archive, uint32_t file);

std::vector<uint8_t> bytesOf(std::string_view text);

struct KeyArchive {
    std::string name;   // as the KEY spells it, ":" between directories
    uint16_t flags = 1; // location bits: 1 beside the KEY, 2 "cache/data", 4 "cd1" ... 128 "cd6"
};

struct KeyResource {
    std::string name; // written in 8 bytes: cut there, padded with NULs
    uint16_t type = 4;
    uint32_t locator = 0;
};

// Header, archive table, archive names (NUL-terminated), resource table.
std::vector<uint8_t> buildKey(const std::vector<KeyArchive> &archives,
                              const std::vector<KeyResource> &resources);

struct BiffEntry {
    uint32_t locator = 0;
    uint16_t type = 4;
    std::vector<uint8_t> bytes;
};

// Plain "BIFF": header, file table from offset 20, then the entries' bytes in order.
std::vector<uint8_t> buildBiff(const std::vector<BiffEntry> &entries);

// "BIF ": the payload (normally a plain archive) as one zlib stream after a stored name.
std::vector<uint8_t> buildBif(const std::vector<uint8_t> &payload,
                              const std::string &name = "data.bif");

struct BifcBlock {
    size_t length = 0;    // payload bytes the block carries; 0 writes an empty (0, 0) header
    bool corrupt = false; // damages the stream's zlib header, so inflating it fails (-3)
    std::optional<uint32_t> declaredLength =
        std::nullopt; // the block's uncompressed size as written
};

// "BIFC": the payload split into the given blocks; what the blocks leave goes into one more.
// The declared total is the payload's size unless given.
std::vector<uint8_t> buildBifc(const std::vector<uint8_t> &payload,
                               const std::vector<BifcBlock> &blocks,
                               std::optional<uint32_t> total = std::nullopt);

// Hostile compressed archives of about size bytes whose headers claim claimed uncompressed bytes,
// far more than what follows them can give.
enum class Claim {
    StreamCutShort,   // one zlib stream of noise, stored, cut off at the archive's end (-3)
    StreamPastTheEnd, // (BIFC) the one block's compressed size passes the archive's end
    BlocksFallShort,  // (BIFC) blocks of whole streams of 4 KB, each declaring its share of claimed
};
std::vector<uint8_t> buildClaimingBif(size_t size, uint32_t claimed);
std::vector<uint8_t> buildClaimingBifc(size_t size, uint32_t claimed, Claim claim);

struct TlkEntry {
    std::string sound; // written in 8 bytes: cut there, padded with NULs; empty names no sound
    std::string text;
    std::optional<uint32_t> textOffset =
        std::nullopt; // from the text area; default: after the previous text
};

// Header, entry table from offset 18, text area (default: right after the table).
std::vector<uint8_t> buildTlk(const std::vector<TlkEntry> &entries,
                              std::optional<uint32_t> textArea = std::nullopt);

} // namespace support
