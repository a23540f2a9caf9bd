#pragma once

// What a plain archive lists, predicted from its bytes for the archive targets: the sound entries
// (type 4) that lie inside the data and do not begin with "RIFF", from the file table until the
// first entry whose type lies past the end.

#include "archives/biff_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

inline uint32_t u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline std::vector<BIFFFile> plainEntries(const uint8_t *data, size_t size) {
    std::vector<BIFFFile> out;
    if (size < 20) return out;
    const uint32_t count = u32(data + 8), table = u32(data + 16);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = table + 16 * i;
        if (at + 14 > size) break;
        const uint16_t type = data[at + 12] | data[at + 13] << 8;
        const uint32_t loc = u32(data + at), off = u32(data + at + 4), len = u32(data + at + 8);
        if (type != 4 || uint64_t{off} + len > size) continue;
        if (uint64_t{off} + 4 <= size && std::memcmp(data + off, "RIFF", 4) == 0) continue;
        out.emplace_back(loc, off, len);
    }
    return out;
}

} // namespace fuzz
