/*
 * Builds KEY, BIFF, BIF, BIFC and TLK files in memory for tests. The build functions append to a
 * Writer from front to back, so an offset that points forward is worked out from the table sizes
 * before its target is written. The compressed forms pass their data through deflate, while the
 * claiming forms pair a chosen uncompressed size with streams of fixed noise. Field values are
 * written as the caller gives them, which lets a test describe damage.
 */
#include "tests/support/archive_builder.h"

#include <stdexcept>
#include <zlib.h>

namespace support {
namespace {

// Integers go out least significant byte first whatever the host's byte order, since each byte is
// cut out by a shift: u32(0x0102) appends 02 01 00 00.
class Writer {
public:
    Writer() { bytes.reserve(256); }
    std::vector<uint8_t> bytes;

    // The array type takes a four-character literal with its NUL; only the four characters are
    // copied.
    void tag(const char (&four)[5]) { bytes.insert(bytes.end(), four, four + 4); }
    void u16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    void raw(const std::vector<uint8_t> &v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
    void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    // "HELLO" is followed by three NULs, while a name of eight characters or more fills the field
    // and gets no terminator.
    void name8(std::string_view s) {
        s = s.substr(0, 8);
        text(s);
        bytes.insert(bytes.end(), 8 - s.size(), 0);
    }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

// compress2 takes capacity as the room in the buffer and sets it to the stream's real length, so
// the later resize trims the unused end.
std::vector<uint8_t> deflate(const uint8_t *data, size_t length, int level = Z_BEST_COMPRESSION) {
    uLongf capacity = compressBound(length);
    std::vector<uint8_t> out(capacity);
    if (compress2(out.data(), &capacity, data, length, level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(capacity);
    return out;
}

// Bytes that no compressor shrinks.
std::vector<uint8_t> noise(size_t length) {
    std::vector<uint8_t> bytes(length);
    uint32_t seed = 12345;
    // A generator with a fixed seed gives the same bytes on every run. The shift takes bits 16 to
    // 23, because the low bits of such a generator repeat after short periods.
    for (auto &b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

// A stored zlib stream of noise whose first length bytes are kept: whole streams run past that.
std::vector<uint8_t> storedNoise(size_t length) {
    const std::vector<uint8_t> payload = noise(length);
    // Without compression the stream is the payload plus zlib's header, block headers and
    // checksum, so it is longer than length. The resize therefore cuts off its end, including the
    // checksum.
    std::vector<uint8_t> stream = deflate(payload.data(), payload.size(), Z_NO_COMPRESSION);
    stream.resize(length);
    return stream;
}

} // namespace

// Bits 14 to 19 stay zero and a file index above 16383 loses its high bits. Archive 1, file 2
// gives 0x100002.
uint32_t makeLocator(uint32_t archive, uint32_t file) {
    return archive << 20 | (file & 0x3fff);
}

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> buildKey(const std::vector<KeyArchive> &archives,
                              const std::vector<KeyResource> &resources) {
    Writer w;
    const auto archiveTable = 24u;
    // The header takes 24 bytes and each archive row 12. With archives "a.bif" and "bc.bif" the
    // names start at 48 and take 6 + 7 bytes with their NULs, so the resource table starts at 61.
    const auto namesStart = archiveTable + 12 * static_cast<uint32_t>(archives.size());
    uint32_t namesLength = 0;
    for (const auto &a : archives) namesLength += static_cast<uint32_t>(a.name.size()) + 1;
    w.tag("KEY ");
    w.tag("V1  ");
    w.u32(static_cast<uint32_t>(archives.size()));
    w.u32(static_cast<uint32_t>(resources.size()));
    w.u32(archiveTable);
    w.u32(namesStart + namesLength);
    // Advances just as the name loop below writes: same order, one NUL per name. A change to one
    // loop needs the same change in the other.
    uint32_t nameOffset = namesStart;
    for (const auto &a : archives) {
        w.u32(0); // archive length: not read
        w.u32(nameOffset);
        w.u16(static_cast<uint16_t>(a.name.size() + 1));
        w.u16(a.flags);
        nameOffset += static_cast<uint32_t>(a.name.size()) + 1;
    }
    for (const auto &a : archives) {
        w.text(a.name);
        w.bytes.push_back(0);
    }
    for (const auto &r : resources) {
        w.name8(r.name);
        w.u16(r.type);
        w.u32(r.locator);
    }
    return w.bytes;
}

std::vector<uint8_t> buildBiff(const std::vector<BiffEntry> &entries) {
    Writer w;
    w.tag("BIFF");
    w.tag("V1  ");
    w.u32(static_cast<uint32_t>(entries.size()));
    w.u32(0); // tile entries: not read
    w.u32(20);
    // Data follows the 20-byte header and 16 bytes per entry: with two entries the first one's
    // bytes start at 52, the second's right after them.
    uint32_t offset = 20 + 16 * static_cast<uint32_t>(entries.size());
    for (const auto &e : entries) {
        w.u32(e.locator);
        w.u32(offset);
        w.u32(static_cast<uint32_t>(e.bytes.size()));
        w.u16(e.type);
        w.u16(0);
        offset += static_cast<uint32_t>(e.bytes.size());
    }
    for (const auto &e : entries) w.raw(e.bytes);
    return w.bytes;
}

std::vector<uint8_t> buildBif(const std::vector<uint8_t> &payload, const std::string &name) {
    const auto stream = deflate(payload.data(), payload.size());
    Writer w;
    w.tag("BIF ");
    w.tag("V1.0");
    w.u32(static_cast<uint32_t>(name.size()) + 1);
    w.text(name);
    w.bytes.push_back(0);
    w.u32(static_cast<uint32_t>(payload.size()));
    w.u32(static_cast<uint32_t>(stream.size()));
    w.raw(stream);
    return w.bytes;
}

std::vector<uint8_t> buildBifc(const std::vector<uint8_t> &payload,
                               const std::vector<BifcBlock> &blocks,
                               std::optional<uint32_t> total) {
    Writer w;
    w.tag("BIFC");
    w.tag("V1.0");
    w.u32(total.value_or(static_cast<uint32_t>(payload.size())));
    size_t used = 0;
    // Each call takes the next length bytes of the payload and moves used past them. A length of 0
    // writes just the two size fields and leaves used alone.
    auto block = [&](size_t length, bool corrupt, std::optional<uint32_t> declared) {
        if (length == 0) {
            w.u32(declared.value_or(0));
            w.u32(0);
            return;
        }
        if (used + length > payload.size()) throw std::runtime_error("blocks pass the payload");
        auto stream = deflate(payload.data() + used, length);
        // Only the first byte changes, so the stream keeps its size and the blocks after it can
        // still be found.
        if (corrupt) stream[0] ^= 0xff;
        w.u32(declared.value_or(static_cast<uint32_t>(length)));
        w.u32(static_cast<uint32_t>(stream.size()));
        w.raw(stream);
        used += length;
    };
    for (const auto &b : blocks) block(b.length, b.corrupt, b.declaredLength);
    // For a payload of 100 bytes and blocks of 30 and 20, this adds one of 50. With no blocks
    // given, the whole payload goes into one.
    if (used < payload.size()) block(payload.size() - used, false, std::nullopt);
    return w.bytes;
}

std::vector<uint8_t> buildClaimingBif(size_t size, uint32_t claimed) {
    Writer w;
    w.tag("BIF ");
    w.tag("V1.0");
    w.u32(1);
    w.bytes.push_back(0);
    // The 13 bytes written so far and the two size fields come off, so the archive is exactly size
    // bytes long: 1000 leaves 979 for the stream. size must be at least 21, or the subtraction
    // wraps.
    const size_t streamLength = size - w.bytes.size() - 8;
    w.u32(claimed);
    w.u32(static_cast<uint32_t>(streamLength));
    w.raw(storedNoise(streamLength));
    return w.bytes;
}

std::vector<uint8_t> buildClaimingBifc(size_t size, uint32_t claimed, Claim claim) {
    Writer w;
    w.tag("BIFC");
    w.tag("V1.0");
    w.u32(claimed);
    if (claim == Claim::BlocksFallShort) {
        const std::vector<uint8_t> stream = deflate(noise(4096).data(), 4096);
        // Division rounds down, so the archive can end up to one block short of size. If no block
        // fits, the loop does not run and the divisions by blocks are never reached.
        const size_t blocks = (size - 12) / (stream.size() + 8);
        for (size_t i = 0; i < blocks; ++i) {
            // The first claimed % blocks blocks declare one byte more, so the shares add up to
            // claimed exactly: 10 over 4 blocks gives 3, 3, 2, 2.
            w.u32(static_cast<uint32_t>(claimed / blocks + (i < claimed % blocks)));
            w.u32(static_cast<uint32_t>(stream.size()));
            w.raw(stream);
        }
        return w.bytes;
    }
    const size_t streamLength = size - w.bytes.size() - 8;
    w.u32(claimed);
    w.u32(static_cast<uint32_t>(claim == Claim::StreamPastTheEnd ? claimed : streamLength));
    w.raw(storedNoise(streamLength));
    return w.bytes;
}

std::vector<uint8_t> buildTlk(const std::vector<TlkEntry> &entries,
                              std::optional<uint32_t> textArea) {
    // The header is 18 bytes and each entry 26: flags 2, sound name 8, and four 32-bit fields.
    const auto tableEnd = 18 + 26 * static_cast<uint32_t>(entries.size());
    const uint32_t area = textArea.value_or(tableEnd);
    if (area < tableEnd) throw std::runtime_error("the text area overlaps the entry table");
    Writer w;
    w.tag("TLK ");
    w.tag("V1  ");
    w.u16(0); // language: not read
    w.u32(static_cast<uint32_t>(entries.size()));
    w.u32(area);
    std::vector<uint8_t> texts;
    for (const auto &e : entries) {
        // A given offset may overlap earlier text or leave a gap, which the resize fills with
        // zeros. After "abc", the text "xy" at offset 1 makes "axy", and the next default offset
        // is 3.
        const uint32_t offset = e.textOffset.value_or(static_cast<uint32_t>(texts.size()));
        if (texts.size() < offset + e.text.size()) texts.resize(offset + e.text.size());
        std::copy(e.text.begin(), e.text.end(), texts.begin() + offset);
        w.u16(e.sound.empty() ? 1 : 3); // flags: not read
        w.name8(e.sound);
        w.u32(0); // volume variance: not read
        w.u32(0); // pitch variance: not read
        w.u32(offset);
        w.u32(static_cast<uint32_t>(e.text.size()));
    }
    // A text area placed beyond the table is reached by zero padding, so the offsets counted from
    // area stay right.
    if (w.size() < area) w.bytes.resize(area, 0);
    w.raw(texts);
    return w.bytes;
}

} // namespace support
