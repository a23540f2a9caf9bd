#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace base {

// Immutable bytes in memory: a whole buffer, or a part of one.
struct ByteSpan : std::span<const uint8_t> {
    using std::span<const uint8_t>::span;
    ByteSpan(std::span<const uint8_t> bytes) : std::span<const uint8_t>(bytes) {}
    bool operator==(const std::vector<uint8_t> &other) const {
        return std::ranges::equal(*this, other);
    }
};

// Bytes that several owners share without copying. A part of a buffer (sliceBytes) keeps the
// whole buffer alive and copies nothing.
using Bytes = std::shared_ptr<const ByteSpan>;

Bytes makeBytes(std::vector<uint8_t> v);
// [offset, offset + length) of bytes, clamped to them; empty when bytes is.
Bytes sliceBytes(const Bytes &bytes, size_t offset, size_t length);

// Little-endian reads that fail instead of reading past the end of the data.
inline std::optional<uint16_t> readU16LE(std::span<const uint8_t> d, size_t off) {
    if (off > d.size() || d.size() - off < 2) return std::nullopt;
    return static_cast<uint16_t>(d[off] | d[off + 1] << 8);
}

inline std::optional<uint32_t> readU32LE(std::span<const uint8_t> d, size_t off) {
    if (off > d.size() || d.size() - off < 4) return std::nullopt;
    return static_cast<uint32_t>(d[off]) | static_cast<uint32_t>(d[off + 1]) << 8 |
           static_cast<uint32_t>(d[off + 2]) << 16 | static_cast<uint32_t>(d[off + 3]) << 24;
}

// True when [off, off + len) lies inside the data.
inline bool inBounds(std::span<const uint8_t> d, uint64_t off, uint64_t len) {
    return off <= d.size() && len <= d.size() - off;
}

} // namespace base
