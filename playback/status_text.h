#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace playback {

// The four bytes of a status as they lie in memory, for log lines that print it with '%.4s'.
inline std::array<char, 5> statusText(int32_t status) {
    std::array<char, 5> text{};
    std::memcpy(text.data(), &status, 4);
    return text;
}

// A status whose bytes in memory spell the given four characters.
constexpr int32_t statusCode(const char (&text)[5]) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
}

} // namespace playback
