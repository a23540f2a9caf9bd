#pragma once

// One game archive held in memory, in any of its three forms: plain ("BIFF"), one zlib stream
// ("BIF ") or zlib blocks ("BIFC"). Lists the sound entries that are not RIFF wave files.

#include "archives/biff_file.h"
#include "archives/parse_progress.h"
#include "base/bytes.h"
#include "base/result.h"

#include <cstdint>
#include <span>
#include <vector>

class BIFFData : public ParseProgress {
public:
    BIFFData() = default;

    // Whether the bytes begin as one of the three forms do.
    static bool hasSignature(std::span<const uint8_t> head);

    // Reads the archive (null: none) and lists its entries; runs to the end, after which loaded
    // is 1.0 whatever the data held. Only the first call reads; later ones return at once. Fails
    // for data that is no archive and for compressed data that does not inflate, saying which
    // stream or block and why in zlib's words (its status is logged too), or that cannot be read
    // for damage; damage that merely leaves entries out does not fail.
    base::Status setData(base::Bytes data);

    // The sound entries the file table of a plain archive lists whose bytes lie within its size,
    // read from its first bytes alone (the header and the table; the entries' bytes need not be
    // there). Those whose bytes begin with RIFF are among them, since their bytes are not read.
    static std::vector<BIFFFile> tableOf(std::span<const uint8_t> head, uint64_t size);

    // Whether an entry whose bytes begin so is a RIFF wave file, which an archive does not list.
    static bool isRIFF(std::span<const uint8_t> entryStart);

    // The listed entries in file-table order. Hold lock() while reading them if a parse may run.
    const std::vector<BIFFFile> &strings() const { return _strings; }

    // The bytes of entry i, a view that shares the archive's bytes (nothing is copied) and
    // outlives this object; null when i is not listed.
    base::Bytes dataAtIndex(uint32_t i) const;

private:
    base::Status read(base::Bytes data, bool inflated);
    void setBIFFData(base::Bytes data);
    base::Status setBIFData(base::Bytes data);
    base::Status setBIFCData(base::Bytes data);

    std::vector<BIFFFile> _strings;
    base::Bytes _data;
};
