#include "archives/biff_data.h"

#include "base/log.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <zlib.h>

namespace {

// Deflate codes at best one 258-byte match in two bits, so no zlib stream inflates to more than
// 1032 times its size. A declared size beyond that is damage; refusing it keeps a hostile header
// from making us allocate gigabytes for a few bytes of input.
constexpr uint64_t kMaxInflateRatio = 1032;

constexpr uint16_t kSoundType = 4;
constexpr size_t kFileEntrySize = 16;

bool isForm(std::span<const uint8_t> d, const char (&signature)[5]) {
    return d.size() >= 4 && std::memcmp(d.data(), signature, 4) == 0;
}

bool beginsWithRIFF(std::span<const uint8_t> d, uint32_t off) {
    return base::inBounds(d, off, 4) && std::memcmp(d.data() + off, "RIFF", 4) == 0;
}

// Damage that leaves nothing to read: logged, and handed back.
base::Failure damaged(const char *form, const std::string &what) {
    base::log("%s: %s", form, what.c_str());
    return base::Failure(what);
}

// zlib's one-call inflater into out[0, capacity): the bytes produced, or why not, in zlib's words
// (its status logged as well). what names the stream ("block 2 at byte 60").
base::Result<size_t> inflateInto(uint8_t *out, uint32_t capacity, const uint8_t *in,
                                 uint32_t inLength, const std::string &what) {
    uLongf produced = capacity;
    const int status = uncompress(out, &produced, in, inLength);
    if (status != Z_OK) {
        base::log("Status: %d", status);
        return base::Failure(what + " cannot be inflated: " + zError(status));
    }
    return size_t{produced};
}

} // namespace

bool BIFFData::hasSignature(std::span<const uint8_t> head) {
    return isForm(head, "BIFF") || isForm(head, "BIF ") || isForm(head, "BIFC");
}

base::Status BIFFData::setData(base::Bytes data) {
    if (!claimParse()) return {};
    setLoaded(0.0);
    base::Status read = data ? this->read(std::move(data), false) : base::Status();
    setLoaded(1.0);
    return read;
}

base::Status BIFFData::read(base::Bytes data, bool inflated) {
    {
        std::lock_guard guard(lock());
        _data = data;
    }
    const std::span<const uint8_t> d(*data);
    // What an archive inflates to is only ever read, never refused.
    if (!hasSignature(d)) return inflated ? base::Status() : base::Failure("not a BIFF archive");
    if (isForm(d, "BIFF")) {
        setBIFFData(std::move(data));
        return {};
    }
    // Real archives are compressed once; reading a payload that is compressed again would let
    // each level multiply the memory a small file can claim.
    if (inflated) return damaged("BIFF", "the inflated archive is compressed again");
    return isForm(d, "BIF ") ? setBIFData(std::move(data)) : setBIFCData(std::move(data));
}

void BIFFData::setBIFFData(base::Bytes data) {
    const std::span<const uint8_t> d(*data);
    const auto count = base::readU32LE(d, 8);
    const auto table = base::readU32LE(d, 16);
    if (!count || !table) return;
    {
        std::lock_guard guard(lock());
        _data = data;
        _offset = *table;
        const uint64_t tableRoom = d.size() - std::min<uint64_t>(*table, d.size());
        _strings.reserve(std::min<uint64_t>(*count, tableRoom / kFileEntrySize));
    }
    const double n = *count;
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t at = *table + uint64_t{kFileEntrySize} * i;
        const auto type = base::readU16LE(d, at + 12);
        if (!type) break;
        if (*type != kSoundType) continue;
        const uint32_t loc = *base::readU32LE(d, at);
        const uint32_t off = *base::readU32LE(d, at + 4);
        const uint32_t len = *base::readU32LE(d, at + 8);
        if (!base::inBounds(d, off, len) || beginsWithRIFF(d, off)) continue;
        std::lock_guard guard(lock());
        _strings.emplace_back(loc, off, len);
        setLoaded(i / n);
    }
}

// "BIF ": name length n at 8, the name from 12, then the uncompressed length, the compressed
// length and the zlib stream.
base::Status BIFFData::setBIFData(base::Bytes data) {
    const std::span<const uint8_t> d(*data);
    const auto nameLength = base::readU32LE(d, 8);
    if (!nameLength) return damaged("BIF", "the archive ends inside its header");
    const uint64_t at = 12 + uint64_t{*nameLength};
    const auto uncompressedLength = base::readU32LE(d, at);
    const auto compressedLength = base::readU32LE(d, at + 4);
    if (!uncompressedLength || !compressedLength)
        return damaged("BIF", "the archive ends inside its header");
    std::vector<uint8_t> payload;
    if (*uncompressedLength && *compressedLength) {
        if (!base::inBounds(d, at + 8, *compressedLength))
            return damaged("BIF", "the compressed stream passes the end of the archive");
        if (*uncompressedLength > *compressedLength * kMaxInflateRatio)
            return damaged("BIF", std::to_string(*compressedLength) +
                                      " compressed bytes cannot inflate to " +
                                      std::to_string(*uncompressedLength));
        payload.resize(*uncompressedLength);
        const auto produced = inflateInto(payload.data(), *uncompressedLength, d.data() + at + 8,
                                          *compressedLength, "the compressed stream");
        if (!produced) return produced.failure();
        payload.resize(*produced);
    }
    return read(base::makeBytes(std::move(payload)), true);
}

// "BIFC": the total uncompressed size at 8, then blocks of (uncompressed size, compressed size,
// zlib stream) from 12. A block that inflates short leaves zeros up to its declared size.
base::Status BIFFData::setBIFCData(base::Bytes data) {
    const std::span<const uint8_t> d(*data);
    const auto total = base::readU32LE(d, 8);
    if (!total) return damaged("BIFC", "the archive ends inside its header");
    if (*total > (d.size() - 12) * kMaxInflateRatio)
        return damaged("BIFC", std::to_string(d.size() - 12) +
                                   " bytes of blocks cannot inflate to " + std::to_string(*total));
    std::vector<uint8_t> payload(*total);
    uint64_t cursor = 12;
    uint32_t sum = 0;
    for (uint64_t block = 1; sum < *total; ++block) {
        const auto blockLength = base::readU32LE(d, cursor);
        const auto compressedLength = base::readU32LE(d, cursor + 4);
        if (!blockLength || !compressedLength)
            return damaged("BIFC", "the blocks end before their total of " +
                                       std::to_string(*total) + " bytes");
        const std::string what =
            "block " + std::to_string(block) + " at byte " + std::to_string(cursor);
        cursor += 8;
        if (*blockLength == 0 || *compressedLength == 0) continue;
        if (!base::inBounds(d, cursor, *compressedLength) || *blockLength > *total - sum)
            return damaged("BIFC", what + " lies outside the archive or past its total");
        const auto produced = inflateInto(payload.data() + sum, *blockLength, d.data() + cursor,
                                          *compressedLength, what);
        if (!produced) return produced.failure();
        cursor += *compressedLength;
        sum += *blockLength;
    }
    payload.resize(sum);
    return read(base::makeBytes(std::move(payload)), true);
}

base::Bytes BIFFData::dataAtIndex(uint32_t i) const {
    std::lock_guard guard(lock());
    if (i >= _strings.size() || !_data) return nullptr;
    const BIFFFile &entry = _strings[i];
    // A view of the archive's bytes: the entry is not copied.
    return base::sliceBytes(_data, entry.off(), entry.len());
}
