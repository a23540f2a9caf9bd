#include "archives/biff_data.h"

#include "archives/reasons.h"
#include "base/log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <zlib.h>

using archives::reason;
using archives::zlibError;

namespace {

// Deflate codes at best one 258-byte match in two bits, so no zlib stream inflates to more than
// 1032 times its size. A declared size beyond that is damage.
constexpr uint64_t kMaxInflateRatio = 1032;

// Room set aside for a stream before it inflates: what the games' archives reach, never more than
// the stream declares. A stream that gives more grows its room as its bytes come, so a header's
// claim alone costs no memory.
constexpr uint64_t kExpectedInflateRatio = 4;
constexpr uint64_t kExpectedInflateSlack = 64 << 10;
constexpr size_t kMinGrowth = 64 << 10;

constexpr uint16_t kSoundType = 4;
constexpr size_t kFileEntrySize = 16;

bool isForm(std::span<const uint8_t> d, const char (&signature)[5]) {
    return d.size() >= 4 && std::memcmp(d.data(), signature, 4) == 0;
}

// Damage that leaves nothing to read: logged, and handed back.
base::Failure damaged(const char *form, base::Text what) {
    base::log("%s: %s", form, what.english().c_str());
    return base::Failure(std::move(what));
}

uint64_t expectedInflatedSize(uint64_t compressed, uint64_t declared) {
    return std::min(declared, compressed * kExpectedInflateRatio + kExpectedInflateSlack);
}

// Inflates the zlib stream in onto the end of out, growing out as the bytes come and never past
// limit bytes in all. zlib's status as its one-call uncompress gives it: Z_OK for a stream that
// ended, Z_BUF_ERROR for one that holds more than limit leaves room for, Z_DATA_ERROR for one
// that is damaged or cut short.
int inflateOnto(std::vector<uint8_t> &out, size_t limit, std::span<const uint8_t> in) {
    z_stream z{};
    if (const int status = inflateInit(&z); status != Z_OK) return status;
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    const size_t start = out.size();
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_out == 0 && out.size() < limit) {
            const size_t used = start + z.total_out;
            const size_t room = std::max({out.capacity(), 2 * out.size(), used + kMinGrowth});
            out.resize(std::min({limit, room, used + size_t{UINT_MAX}}));
            z.next_out = out.data() + used;
            z.avail_out = static_cast<uInt>(out.size() - used);
        }
        status = inflate(&z, Z_NO_FLUSH);
    }
    const bool roomLeft = z.avail_out > 0 || out.size() < limit;
    out.resize(start + z.total_out);
    inflateEnd(&z);
    if (status == Z_STREAM_END) return Z_OK;
    if (status == Z_NEED_DICT || (status == Z_BUF_ERROR && roomLeft)) return Z_DATA_ERROR;
    return status;
}

// The status logged, and why in zlib's words; what names the stream ("block 2 at byte 60").
base::Failure notInflated(int status, base::Text what) {
    base::log("Status: %d", status);
    return base::Failure(
        base::Text(reason("__CANNOT_INFLATE__"), {std::move(what), zlibError(status)}));
}

} // namespace

bool BIFFData::isRIFF(std::span<const uint8_t> entryStart) {
    return isForm(entryStart, "RIFF");
}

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
    if (!hasSignature(d)) return inflated ? base::Status() : base::Failure(reason("__NOT_BIFF__"));
    if (isForm(d, "BIFF")) {
        setBIFFData(std::move(data));
        return {};
    }
    // Real archives are compressed once; reading a payload that is compressed again would let
    // each level multiply the memory a small file can claim.
    if (inflated) return damaged("BIFF", reason("__INFLATED_COMPRESSED_AGAIN__"));
    return isForm(d, "BIF ") ? setBIFData(std::move(data)) : setBIFCData(std::move(data));
}

namespace {

// The sound entries of a plain archive's file table, read from d, whose bytes lie within size:
// visit(i, entry) for each, i counting the table's entries, after reserve(most) with the most
// there can be. False for a header without a count or a table.
template <typename Reserve, typename Visit>
bool forEachSoundEntry(std::span<const uint8_t> d, uint64_t size, Reserve &&reserve,
                       Visit &&visit) {
    const auto count = base::readU32LE(d, 8);
    const auto table = base::readU32LE(d, 16);
    if (!count || !table) return false;
    const uint64_t tableRoom = d.size() - std::min<uint64_t>(*table, d.size());
    reserve(std::min<uint64_t>(*count, tableRoom / kFileEntrySize), *count);
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t at = *table + uint64_t{kFileEntrySize} * i;
        const auto type = base::readU16LE(d, at + 12);
        if (!type) break;
        if (*type != kSoundType) continue;
        const BIFFFile entry(*base::readU32LE(d, at), *base::readU32LE(d, at + 4),
                             *base::readU32LE(d, at + 8));
        if (entry.off() > size || entry.len() > size - entry.off()) continue;
        visit(i, entry);
    }
    return true;
}

} // namespace

std::vector<BIFFFile> BIFFData::tableOf(std::span<const uint8_t> head, uint64_t size) {
    std::vector<BIFFFile> entries;
    forEachSoundEntry(
        head, size, [&](uint64_t most, uint32_t) { entries.reserve(most); },
        [&](uint32_t, const BIFFFile &entry) { entries.push_back(entry); });
    return entries;
}

void BIFFData::setBIFFData(base::Bytes data) {
    const std::span<const uint8_t> d(*data);
    double n = 0;
    forEachSoundEntry(
        d, d.size(),
        [&](uint64_t most, uint32_t count) {
            std::lock_guard guard(lock());
            _data = data;
            _strings.reserve(most);
            n = count;
        },
        [&](uint32_t i, const BIFFFile &entry) {
            if (isRIFF(d.subspan(entry.off()))) return;
            std::lock_guard guard(lock());
            _strings.push_back(entry);
            setLoaded(i / n);
        });
}

// "BIF ": name length n at 8, the name from 12, then the uncompressed length, the compressed
// length and the zlib stream. A stream that ends short of its declared length is read as it is.
base::Status BIFFData::setBIFData(base::Bytes data) {
    const std::span<const uint8_t> d(*data);
    const auto nameLength = base::readU32LE(d, 8);
    if (!nameLength) return damaged("BIF", reason("__ARCHIVE_HEADER_CUT__"));
    const uint64_t at = 12 + uint64_t{*nameLength};
    const auto uncompressedLength = base::readU32LE(d, at);
    const auto compressedLength = base::readU32LE(d, at + 4);
    if (!uncompressedLength || !compressedLength)
        return damaged("BIF", reason("__ARCHIVE_HEADER_CUT__"));
    std::vector<uint8_t> payload;
    if (*uncompressedLength && *compressedLength) {
        if (!base::inBounds(d, at + 8, *compressedLength))
            return damaged("BIF", reason("__STREAM_PASSES_END__"));
        if (*uncompressedLength > *compressedLength * kMaxInflateRatio)
            return damaged("BIF", base::Text(reason("__BYTES_CANNOT_INFLATE_TO__"),
                                             {std::to_string(*compressedLength),
                                              std::to_string(*uncompressedLength)}));
        payload.reserve(expectedInflatedSize(*compressedLength, *uncompressedLength));
        const int status =
            inflateOnto(payload, *uncompressedLength, d.subspan(at + 8, *compressedLength));
        if (status != Z_OK) return notInflated(status, reason("__COMPRESSED_STREAM__"));
    }
    return read(base::makeBytes(std::move(payload)), true);
}

namespace {

// One block of a "BIFC" archive that carries bytes.
struct Block {
    uint64_t number; // from 1, counting the headers that carry none
    uint64_t header; // where its header lies
    uint32_t length; // declared uncompressed size
    std::span<const uint8_t> stream;
};

base::Text nameOf(uint64_t number, uint64_t header) {
    return base::Text(reason("__BLOCK_AT_BYTE__"),
                      {std::to_string(number), std::to_string(header)});
}

// The blocks from 12 on, each given to visit in order, until their sizes reach the total; fails
// for a table whose blocks end short of the total, pass it or the archive's end, or declare more
// than their streams can inflate to. A header with a zero size carries nothing and is passed over.
template <typename Visit>
base::Status forEachBlock(std::span<const uint8_t> d, uint32_t total, Visit &&visit) {
    uint64_t cursor = 12;
    uint32_t sum = 0;
    for (uint64_t number = 1; sum < total; ++number) {
        const uint64_t header = cursor;
        const auto length = base::readU32LE(d, header);
        const auto compressed = base::readU32LE(d, header + 4);
        if (!length || !compressed)
            return damaged("BIFC",
                           base::Text(reason("__BLOCKS_END_EARLY__"), {std::to_string(total)}));
        cursor += 8;
        if (*length == 0 || *compressed == 0) continue;
        if (!base::inBounds(d, cursor, *compressed) || *length > total - sum)
            return damaged("BIFC",
                           base::Text(reason("__BLOCK_OUTSIDE__"), {nameOf(number, header)}));
        if (*length > *compressed * kMaxInflateRatio)
            return damaged("BIFC", base::Text(reason("__BLOCK_CANNOT_INFLATE_TO__"),
                                              {nameOf(number, header), std::to_string(*compressed),
                                               std::to_string(*length)}));
        const base::Status visited =
            visit(Block{number, header, *length, d.subspan(cursor, *compressed)});
        if (!visited) return visited;
        cursor += *compressed;
        sum += *length;
    }
    return {};
}

} // namespace

// "BIFC": the total uncompressed size at 8, then blocks of (uncompressed size, compressed size,
// zlib stream) from 12. The whole table is checked against the archive before anything is
// allocated; then each block must inflate to exactly its declared size.
base::Status BIFFData::setBIFCData(base::Bytes data) {
    const std::span<const uint8_t> d(*data);
    const auto total = base::readU32LE(d, 8);
    if (!total) return damaged("BIFC", reason("__ARCHIVE_HEADER_CUT__"));
    if (*total > (d.size() - 12) * kMaxInflateRatio)
        return damaged("BIFC", base::Text(reason("__BLOCKS_CANNOT_INFLATE_TO__"),
                                          {std::to_string(d.size() - 12), std::to_string(*total)}));
    uint64_t compressedSum = 0;
    uint64_t declaredSum = 0;
    const base::Status table = forEachBlock(d, *total, [&](const Block &block) -> base::Status {
        compressedSum += block.stream.size();
        declaredSum += block.length;
        return {};
    });
    if (!table) return table;

    std::vector<uint8_t> payload;
    payload.reserve(expectedInflatedSize(compressedSum, declaredSum));
    const base::Status inflated = forEachBlock(d, *total, [&](const Block &block) -> base::Status {
        const size_t start = payload.size();
        if (const int status = inflateOnto(payload, start + block.length, block.stream);
            status != Z_OK)
            return notInflated(status, nameOf(block.number, block.header));
        if (const size_t got = payload.size() - start; got < block.length)
            return damaged("BIFC", base::Text(reason("__BLOCK_INFLATES_SHORT__"),
                                              {nameOf(block.number, block.header),
                                               std::to_string(got), std::to_string(block.length)}));
        return {};
    });
    if (!inflated) return inflated;
    return read(base::makeBytes(std::move(payload)), true);
}

base::Bytes BIFFData::dataAtIndex(uint32_t i) const {
    std::lock_guard guard(lock());
    if (i >= _strings.size() || !_data) return nullptr;
    const BIFFFile &entry = _strings[i];
    // A view of the archive's bytes: the entry is not copied.
    return base::sliceBytes(_data, entry.off(), entry.len());
}
