#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One entry of a string table: the sound it belongs to, if any, and where its text lies in the
// file (offset from the start of the file, length in bytes).
class TLKString {
public:
    TLKString(std::optional<std::string> snd, uint32_t offset, uint32_t length)
        : _snd(std::move(snd)), _offset(offset), _length(length) {}

    const std::optional<std::string> &snd() const { return _snd; }
    uint32_t offset() const { return _offset; }
    uint32_t length() const { return _length; }

private:
    std::optional<std::string> _snd;
    uint32_t _offset;
    uint32_t _length;
};
