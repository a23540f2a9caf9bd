#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace base {

// An immutable byte buffer that several owners share without copying.
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

inline Bytes makeBytes(std::vector<uint8_t> v) {
    return std::make_shared<const std::vector<uint8_t>>(std::move(v));
}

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
