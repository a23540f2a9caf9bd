// The compressed archive forms with valid zlib streams: the input is the inner payload (a plain
// archive, normally) and the block sizes, and the target compresses it itself into a "BIF " and
// a "BIFC" archive, so the tables inside compressed archives are explored, not zlib's checksums.
//
// Input: a 5-byte control prefix, the block sizes, then the payload.
//   byte 0: bits 0-1 the zlib level (0, 1, 6, 9); bits 2-5 one damage to the wrappers (below),
//           none for 8 and up; bit 6: the payload keeps its own first four bytes (else they are
//           "BIFF", so that mutations explore the plain archive's tables); bit 7: the damage's
//           amount is d << 16, so that lengths and totals claim up to gigabytes
//   bytes 1-2: the damage's amount d (u16), at least 1
//   byte 3: the block the damage hits (BIFC); the length of the stored name (BIF)
//   byte 4: block count n (mod 17), then n u16 block sizes; 0 writes an empty (0, 0) header, the
//           sizes are cut to the payload, and what they leave goes into one last block
//
// The wrappers' outcome is predicted block by block from what was written: which damage the
// reader refuses (a length past the end, blocks short of their total or past it, a block that
// declares more or less than it holds, a zlib call that fails), where a total cuts the blocks.
// What the reader holds at once stays within a bound of the archive's own size, whatever the
// lengths claim. The archive read from the wrappers must then list exactly what the inflated
// payload's own file table says, with the payload's bytes; a refused one lists nothing and says
// why.

#include "archives/biff_data.h"
#include "base/log.h"
#include "fuzz/biff_model.h"
#include "fuzz/check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using fuzz::require;
using Bytes = std::vector<uint8_t>;

// zlib's bound on inflating, as the reader applies it.
constexpr uint64_t kMaxInflateRatio = 1032;

enum Damage {
    BifUncompressedMore, // the declared uncompressed length exceeds the stream's: read as it is
    BifUncompressedLess, // too small a buffer: zlib fails
    BifCompressedLess,   // the stream cut short: zlib fails
    BifCompressedMore,   // bytes after the stream (odd or shifted d: the length passes the end,
                         // refused)
    BifcTotalMore,       // the blocks end before their total: refused
    BifcTotalLess,       // the total cuts the blocks: at a block's end the rest is left out,
                         // inside a block the archive is refused
    BifcBlockLonger,     // a block declares more than it inflates to: refused
    BifcBlockShorter,    // a block declares less: zlib fails
    BifcCorrupt,         // a damaged zlib header: zlib fails
    None,
};

void put32(Bytes &out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

Bytes deflate(const uint8_t *data, size_t size, int level) {
    uLongf length = compressBound(size);
    Bytes out(length);
    require(compress2(out.data(), &length, data, size, level) == Z_OK, "compress2 failed");
    out.resize(length);
    return out;
}

struct Outcome {
    bool fails = false;            // the reader refuses the archive, with a reason
    std::optional<Bytes> inflated; // what the archive inflates to, when it is not refused
};

void checkArchive(const Bytes &archive, const Outcome &expected, const char *form) {
    BIFFData biff;
    const base::Status read = biff.setData(base::makeBytes(archive));
    require(biff.loaded() == 1.0, "a read archive is not loaded");
    // An inflated payload is read as a plain archive only; one compressed again is refused.
    const Bytes &p = expected.inflated ? *expected.inflated : Bytes();
    const bool nested = p.size() >= 4 && (std::memcmp(p.data(), "BIF ", 4) == 0 ||
                                          std::memcmp(p.data(), "BIFC", 4) == 0);
    require(!read == (expected.fails || nested), form);
    if (!read) require(!read.failure().reason.empty(), "a failure without a reason");

    std::vector<BIFFFile> want;
    if (p.size() >= 4 && std::memcmp(p.data(), "BIFF", 4) == 0)
        want = fuzz::plainEntries(p.data(), p.size());
    const std::vector<BIFFFile> &got = biff.strings();
    require(got.size() == want.size(), "the entries of the inflated archive");
    for (size_t i = 0; i < got.size(); ++i) {
        require(got[i].loc() == want[i].loc() && got[i].off() == want[i].off() &&
                    got[i].len() == want[i].len(),
                "an entry of the inflated archive");
        const base::Bytes bytes = biff.dataAtIndex(uint32_t(i));
        require(bytes && bytes->size() == want[i].len() &&
                    std::equal(bytes->begin(), bytes->end(), p.begin() + want[i].off()),
                "an entry's bytes are not the inflated payload's");
    }
    require(!biff.dataAtIndex(uint32_t(got.size())), "bytes past the last entry");
}

void bif(const Bytes &payload, int level, Damage damage, uint32_t d, uint8_t nameLength) {
    const Bytes stream = deflate(payload.data(), payload.size(), level);
    const uint32_t real = uint32_t(payload.size());
    const uint32_t packed = uint32_t(stream.size());
    uint32_t uncompressed = real, compressed = packed;
    size_t trailing = 0;
    if (damage == BifUncompressedMore) uncompressed += d;
    if (damage == BifUncompressedLess) uncompressed -= std::min(d, real);
    if (damage == BifCompressedLess) compressed -= std::min(d, packed);
    if (damage == BifCompressedMore) {
        compressed += d;
        trailing = d % 2 || d > 0xffff ? 0 : d;
    }

    Bytes archive = {'B', 'I', 'F', ' ', 'V', '1', '.', '0'};
    put32(archive, nameLength);
    archive.insert(archive.end(), nameLength, 'n');
    put32(archive, uncompressed);
    put32(archive, compressed);
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.insert(archive.end(), trailing, 0x5a);

    Outcome expected;
    if (uncompressed == 0 || compressed == 0) {
        expected.inflated = Bytes();
    } else if (compressed > packed + trailing ||
               uncompressed > uint64_t{compressed} * kMaxInflateRatio || compressed < packed ||
               uncompressed < real) {
        expected.fails = true;
    } else {
        expected.inflated = payload;
    }
    checkArchive(archive, expected, "the BIF read's status");
}

struct Block {
    uint32_t declared;
    size_t from, length; // the payload bytes it carries; length 0: a header alone
    Bytes stream;
};

void bifc(const Bytes &payload, int level, Damage damage, uint32_t d, uint8_t hit,
          const std::vector<uint16_t> &sizes) {
    std::vector<Block> blocks;
    size_t used = 0;
    for (uint16_t size : sizes) {
        const size_t length = std::min<size_t>(size, payload.size() - used);
        if (size && !length) continue;
        blocks.push_back({uint32_t(length), used, length, {}});
        used += length;
    }
    if (used < payload.size())
        blocks.push_back({uint32_t(payload.size() - used), used, payload.size() - used, {}});
    for (Block &b : blocks)
        if (b.length) b.stream = deflate(payload.data() + b.from, b.length, level);

    // The block the damage hits: among those that carry bytes.
    std::vector<size_t> carrying;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].length) carrying.push_back(i);
    Block *target = carrying.empty() ? nullptr : &blocks[carrying[hit % carrying.size()]];
    bool corrupt = false;
    if (target && damage == BifcBlockLonger) target->declared += d;
    // A declared size of 0 would make the reader take the stream for the next header.
    if (target && damage == BifcBlockShorter)
        target->declared = std::max<uint32_t>(1, target->declared - std::min(d, target->declared));
    if (target && damage == BifcCorrupt) {
        target->stream[0] ^= 0xff;
        corrupt = true;
    }
    uint64_t declaredSum = 0;
    for (const Block &b : blocks) declaredSum += b.length ? b.declared : 0;
    uint64_t total = declaredSum;
    if (damage == BifcTotalMore) total += d;
    if (damage == BifcTotalLess) total -= std::min<uint64_t>(d, total);
    if (total > 0xffffffffu) return;

    Bytes archive = {'B', 'I', 'F', 'C', 'V', '1', '.', '0'};
    put32(archive, uint32_t(total));
    for (const Block &b : blocks) {
        put32(archive, b.length ? b.declared : 0);
        put32(archive, uint32_t(b.stream.size()));
        archive.insert(archive.end(), b.stream.begin(), b.stream.end());
    }

    // The reader, block by block.
    Outcome expected;
    expected.fails = total > (archive.size() - 12) * kMaxInflateRatio;
    Bytes inflated;
    uint64_t sum = 0;
    for (size_t i = 0; sum < total && !expected.fails; ++i) {
        // Refused: the headers end before the total, a block passes the total, or zlib fails.
        const Block *b = i < blocks.size() ? &blocks[i] : nullptr;
        if (b && !b->length) continue;
        expected.fails =
            !b || b->declared > total - sum || (corrupt && b == target) || b->length != b->declared;
        if (expected.fails) break;
        inflated.insert(inflated.end(), payload.begin() + b->from,
                        payload.begin() + b->from + b->length);
        sum += b->declared;
    }
    if (!expected.fails) expected.inflated = std::move(inflated);
    checkArchive(archive, expected, "the BIFC read's status");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 8ull << 20);
    if (size < 5) return 0;
    static constexpr int kLevels[] = {0, 1, 6, 9};
    const int level = kLevels[data[0] & 3];
    const auto damage = Damage(std::min<int>(data[0] >> 2 & 15, None));
    const uint32_t d = std::max<uint32_t>(1, data[1] | data[2] << 8) << (data[0] & 128 ? 16 : 0);
    const uint8_t hit = data[3];
    const size_t count = data[4] % 17;
    if (size < 5 + 2 * count) return 0;
    std::vector<uint16_t> sizes;
    for (size_t i = 0; i < count; ++i)
        sizes.push_back(uint16_t(data[5 + 2 * i] | data[6 + 2 * i] << 8));
    Bytes payload(data + 5 + 2 * count, data + size);
    if (!(data[0] & 64)) std::copy_n("BIFF", std::min<size_t>(4, payload.size()), payload.begin());

    bif(payload, level, damage, d, hit);
    bifc(payload, level, damage, d, hit, sizes);
    return 0;
}
