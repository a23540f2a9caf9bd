#pragma once

#include <cstdint>

// One listed sound entry of an archive: where its bytes lie in the (inflated) archive, and the
// locator whose low 14 bits (mask 0x3fff) are the file index the KEY index names it by.
class BIFFFile {
public:
    BIFFFile(uint32_t loc, uint32_t off, uint32_t len) : _loc(loc), _off(off), _len(len) {}

    uint32_t loc() const { return _loc; }
    uint32_t off() const { return _off; }
    uint32_t len() const { return _len; }

private:
    uint32_t _loc;
    uint32_t _off;
    uint32_t _len;
};
