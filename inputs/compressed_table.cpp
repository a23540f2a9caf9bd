#include "inputs/compressed_table.h"

#include "archives/biff_data.h"
#include "base/bytes.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace inputs {
namespace {

constexpr uint64_t kHeaderSize = 20; // of the archive a compressed one inflates to
constexpr uint64_t kFileEntrySize = 16;
constexpr size_t kChunk = 64 * 1024;
// Deflate codes at best one 258-byte match in two bits.
constexpr uint64_t kMaxInflateRatio = 1032;

class File {
public:
    explicit File(const std::string &path) : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (_fd >= 0) ::close(_fd);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return _fd >= 0; }
    uint64_t size() const {
        struct stat st {};
        return ::fstat(_fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
    // Exactly length bytes at offset, or false.
    bool read(uint64_t offset, uint8_t *out, size_t length) const {
        while (length) {
            const ssize_t got = ::pread(_fd, out, length, static_cast<off_t>(offset));
            if (got <= 0) return false;
            out += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<size_t>(got);
        }
        return true;
    }
    std::optional<uint32_t> u32(uint64_t offset) const {
        std::array<uint8_t, 4> bytes{};
        if (!read(offset, bytes.data(), bytes.size())) return std::nullopt;
        return base::readU32LE(bytes, 0);
    }

private:
    int _fd;
};

// One zlib stream of the file, inflated a window at a time; copy() hands on the stretch of its
// output asked for, in order, and lets the rest go.
class Inflater {
public:
    Inflater(const File &file, uint64_t at, uint64_t length, const std::function<bool()> &stop)
        : _file(file), _at(at), _left(length), _stop(stop) {
        _ok = inflateInit(&_z) == Z_OK;
    }
    ~Inflater() {
        if (_ok) inflateEnd(&_z);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Appends the output from from to to (from no earlier than what was handed on before) to
    // out; false when the stream ends, fails or stop says so first.
    bool copy(uint64_t from, uint64_t to, std::vector<uint8_t> &out) {
        while (_ok && _position < to) {
            if (_stop && _stop()) return false;
            if (_z.avail_in == 0) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(_left, kChunk));
                if (n == 0 || !_file.read(_at, _in.data(), n)) return false;
                _at += n;
                _left -= n;
                _z.next_in = _in.data();
                _z.avail_in = static_cast<uInt>(n);
            }
            // No further than asked: what follows may be asked for next.
            _z.next_out = _out.data();
            _z.avail_out = static_cast<uInt>(std::min<uint64_t>(_out.size(), to - _position));
            const int status = inflate(&_z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) return false;
            const uint64_t made = std::min<uint64_t>(_out.size(), to - _position) - _z.avail_out;
            const uint64_t begin = std::max(from, _position), end = std::min(to, _position + made);
            if (begin < end)
                out.insert(out.end(), _out.begin() + static_cast<ptrdiff_t>(begin - _position),
                           _out.begin() + static_cast<ptrdiff_t>(end - _position));
            _position += made;
            if (status == Z_STREAM_END) break;
        }
        return _position >= to;
    }

private:
    const File &_file;
    uint64_t _at;
    uint64_t _left;
    const std::function<bool()> &_stop;
    z_stream _z{};
    bool _ok = false;
    uint64_t _position = 0; // of the output
    std::vector<uint8_t> _in = std::vector<uint8_t>(kChunk);
    std::vector<uint8_t> _out = std::vector<uint8_t>(kChunk);
};

// What the header gives: where the table lies in the inflated archive, and its end.
struct TableAt {
    uint64_t offset;
    uint64_t end;
};
std::optional<TableAt> tableAt(const std::vector<uint8_t> &header, uint64_t total) {
    if (header.size() < kHeaderSize || std::memcmp(header.data(), "BIFF", 4) != 0)
        return std::nullopt;
    const uint64_t count = *base::readU32LE(header, 8), offset = *base::readU32LE(header, 16);
    const uint64_t end = offset + count * kFileEntrySize;
    if (offset < kHeaderSize || end > total) return std::nullopt;
    return TableAt{offset, end};
}

// The header with the table right behind it, as BIFFData::tableOf reads a plain archive's head.
ArchiveSizes sizesOf(std::vector<uint8_t> header, const std::vector<uint8_t> &table,
                     uint64_t total) {
    const uint8_t at[4] = {kHeaderSize, 0, 0, 0};
    std::copy(std::begin(at), std::end(at), header.begin() + 16);
    header.insert(header.end(), table.begin(), table.end());
    ArchiveSizes sizes;
    for (const BIFFFile &file : BIFFData::tableOf(header, total))
        sizes.emplace(file.loc() & 0x3fff, file.len());
    return sizes;
}

// "BIF ": name length at 8, the name, the uncompressed and compressed lengths, the stream.
std::optional<ArchiveSizes> streamTable(const File &file, const std::function<bool()> &stop) {
    const std::optional<uint32_t> nameLength = file.u32(8);
    if (!nameLength) return std::nullopt;
    const uint64_t at = 12 + uint64_t{*nameLength};
    const std::optional<uint32_t> total = file.u32(at), compressed = file.u32(at + 4);
    if (!total || !compressed || at + 8 + *compressed > file.size()) return std::nullopt;
    Inflater stream(file, at + 8, *compressed, stop);
    std::vector<uint8_t> header, table;
    if (!stream.copy(0, kHeaderSize, header)) return std::nullopt;
    const std::optional<TableAt> found = tableAt(header, *total);
    if (!found || !stream.copy(found->offset, found->end, table)) return std::nullopt;
    return sizesOf(std::move(header), table, *total);
}

// "BIFC": the total uncompressed size at 8, then blocks of (uncompressed size, compressed size,
// stream) from 12; a header with a zero size carries nothing.
std::optional<ArchiveSizes> blockTable(const File &file, const std::function<bool()> &stop) {
    const std::optional<uint32_t> total = file.u32(8);
    if (!total) return std::nullopt;
    const uint64_t fileSize = file.size();
    std::vector<uint8_t> header, table;
    std::optional<TableAt> found;
    uint64_t cursor = 12, start = 0; // of the block's header, and of its bytes inflated
    // Every header is walked, so that blocks that do not add up to the total leave the archive to
    // the whole read, which tells why.
    while (start < *total) {
        if (stop && stop()) return std::nullopt;
        const std::optional<uint32_t> length = file.u32(cursor), compressed = file.u32(cursor + 4);
        if (!length || !compressed) return std::nullopt;
        cursor += 8;
        if (*length == 0 || *compressed == 0) continue;
        if (cursor + *compressed > fileSize || *length > *total - start ||
            *length > uint64_t{*compressed} * kMaxInflateRatio)
            return std::nullopt;
        const uint64_t end = start + *length;
        const bool holdsHeader = start < kHeaderSize;
        const auto holdsTable = [&] { return found && start < found->end && end > found->offset; };
        if (holdsHeader || holdsTable()) {
            Inflater block(file, cursor, *compressed, stop);
            if (holdsHeader &&
                !block.copy(0, std::min<uint64_t>(kHeaderSize - start, *length), header))
                return std::nullopt;
            if (holdsHeader && header.size() == kHeaderSize) {
                found = tableAt(header, *total);
                if (!found) return std::nullopt;
            }
            if (holdsTable() && !block.copy(std::max(found->offset, start) - start,
                                            std::min(found->end, end) - start, table))
                return std::nullopt;
        }
        cursor += *compressed;
        start = end;
    }
    if (!found || table.size() != found->end - found->offset) return std::nullopt;
    return sizesOf(std::move(header), table, *total);
}

bool isForm(const File &file, const char (&form)[5]) {
    std::array<uint8_t, 4> signature{};
    return file.isOpen() && file.read(0, signature.data(), signature.size()) &&
           std::memcmp(signature.data(), form, 4) == 0;
}

} // namespace

std::optional<ArchiveSizes> blockArchiveTable(const std::string &path) {
    const File file(path);
    if (!isForm(file, "BIFC")) return std::nullopt;
    return blockTable(file, {});
}

std::optional<ArchiveSizes> streamArchiveTable(const std::string &path,
                                               const std::function<bool()> &stop) {
    const File file(path);
    if (!isForm(file, "BIF ")) return std::nullopt;
    return streamTable(file, stop);
}

} // namespace inputs
