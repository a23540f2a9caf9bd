#pragma once

// What a plain archive lists, predicted from its bytes for the archive targets: the sound entries
// (type 4) that lie inside the data and do not begin with "RIFF", from the file table until the
// first entry whose type lies past the end.

#include "archives/biff_file.h"

#include <zlib.h>

#include <algorithm>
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

// What one zlib stream inflates to, counted and not kept, as far as it goes and at most cap bytes.
inline uint64_t inflatedSize(const uint8_t *stream, size_t length, uint64_t cap) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = const_cast<Bytef *>(stream);
    z.avail_in = uInt(length);
    uint8_t sink[1 << 16];
    while (z.total_out < cap) {
        z.next_out = sink;
        z.avail_out = uInt(std::min<uint64_t>(sizeof sink, cap - z.total_out));
        if (inflate(&z, Z_NO_FLUSH) != Z_OK) break;
    }
    const uint64_t produced = std::min<uint64_t>(z.total_out, cap);
    inflateEnd(&z);
    return produced;
}

// The most a compressed archive's streams give, each no more than it declares: the "BIF " stream,
// or the "BIFC" blocks up to their total. A reader holds memory in proportion to this and to the
// archive, never to what the lengths claim.
inline uint64_t inflatableBytes(const uint8_t *data, size_t size) {
    if (size < 12) return 0;
    if (std::memcmp(data, "BIF ", 4) == 0) {
        const uint64_t at = 12 + uint64_t{u32(data + 8)};
        if (at + 8 > size) return 0;
        const uint64_t length = std::min<uint64_t>(u32(data + at + 4), size - at - 8);
        return inflatedSize(data + at + 8, length, u32(data + at));
    }
    if (std::memcmp(data, "BIFC", 4) != 0) return 0;
    const uint64_t total = u32(data + 8);
    uint64_t produced = 0, sum = 0;
    for (uint64_t cursor = 12; sum < total && cursor + 8 <= size;) {
        const uint32_t length = u32(data + cursor), compressed = u32(data + cursor + 4);
        cursor += 8;
        if (!length || !compressed) continue;
        if (cursor + compressed > size || length > total - sum) break;
        produced += inflatedSize(data + cursor, compressed, length);
        cursor += compressed;
        sum += length;
    }
    return produced;
}

} // namespace fuzz
