/*
 * Reads a string table in place: an 18-byte header, then 26-byte entries that hold a sound name
 * and the position and length of a text. The parse copies no text; it publishes how many entries
 * may be read and builds a hash index from sound name to entry number. Text lookups check that
 * published count without the lock, while name lookups take it because the index is replaced as it
 * grows. Tables are shared through a registry that looks upwards from a path for dialog.tlk,
 * unless a KEY index supplies a localized table first.
 */
#include "archives/tlk_data.h"

#include "archives/key_data.h"
#include "archives/paths.h"
#include "archives/reasons.h"
#include "archives/utf8.h"
#include "base/files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

namespace {

constexpr size_t kHeaderSize = 18;
constexpr size_t kEntrySize = 26;

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, std::shared_ptr<TLKData>> tables;
};

// Never destroyed: a loader thread may still be parsing while the process exits.
Registry &gTLKData() {
    static Registry *registry = new Registry;
    return *registry;
}

} // namespace

std::shared_ptr<TLKData> TLKData::fromFile(const std::string &path, bool loading) {
    auto bytes = base::readFile(path);
    std::shared_ptr<TLKData> table =
        initWithData(bytes ? base::makeBytes(std::move(*bytes)) : nullptr);
    // Set before any parse, so that setData returns the read error rather than its report of an
    // empty table.
    if (!bytes) table->_readFailure = base::Failure(bytes.failure().text, path);
    if (loading) table->setData();
    return table;
}

// A localized table is read anew on each call and replaces the one registered for that path;
// callers holding the earlier table keep it alive through their shared pointer.
std::shared_ptr<TLKData> TLKData::TLKDataForFile(const std::string &path, bool loading,
                                                 KEYData *key) {
    Registry &registry = gTLKData();
    std::lock_guard guard(registry.mutex);
    if (key) {
        if (auto localized = key->pathForLocalizedFileName(std::nullopt, "tlk")) {
            auto table = fromFile(*localized, loading);
            registry.tables[path] = table;
            return table;
        }
    }
    for (std::string dir = paths::parent(path);;) {
        if (auto it = registry.tables.find(dir); it != registry.tables.end()) return it->second;
        if (std::string file = paths::join(dir, "dialog.tlk"); paths::isNonDirectory(file)) {
            auto table = fromFile(file, loading);
            registry.tables[dir] = table;
            return table;
        }
        std::string up = paths::parent(dir);
        if (up == dir) return nullptr;
        dir = std::move(up);
    }
}

void TLKData::forgetRegistered() {
    Registry &registry = gTLKData();
    std::lock_guard guard(registry.mutex);
    registry.tables.clear();
}

std::unique_ptr<TLKData> TLKData::initWithData(base::Bytes data) {
    return std::unique_ptr<TLKData>(new TLKData(std::move(data)));
}

namespace {

// An entry's fields, from its start.
constexpr size_t kNameField = 2;
constexpr size_t kTextField = 18;
constexpr size_t kLengthField = 22;

// Built byte by byte, so neither alignment nor the machine's byte order matters: 10 02 00 00 gives
// 0x210. The caller must keep p within the data.
uint32_t u32At(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The eight-byte sound name field, cut at its first NUL.
std::string_view nameIn(const uint8_t *field) {
    const auto *raw = reinterpret_cast<const char *>(field);
    const auto *nul = static_cast<const char *>(std::memchr(raw, 0, 8));
    return {raw, nul ? static_cast<size_t>(nul - raw) : 8};
}

// A name of at most eight bytes packed into a number, zero past its end.
uint64_t keyOf(std::string_view name) {
    // The first character takes the lowest byte: "ab" becomes 0x6261. Two different names without
    // NULs never share a number.
    uint64_t key = 0;
    for (size_t k = 0; k < name.size(); ++k)
        key |= uint64_t{static_cast<uint8_t>(name[k])} << 8 * k;
    return key;
}

// slots must be a power of two, as the mask keeps only the low bits.
size_t slotOf(uint64_t key, size_t slots) {
    // Every bit of the name reaches the slot: names differ mostly in their last characters.
    key = (key ^ key >> 30) * 0xbf58476d1ce4e5b9ull;
    key = (key ^ key >> 27) * 0x94d049bb133111ebull;
    return static_cast<size_t>(key ^ key >> 31) & (slots - 1);
}

} // namespace

base::Status TLKData::setData() {
    if (!claimParse()) return {};
    base::Status read = _readFailure ? base::Status(*_readFailure)
                                     : base::Failure(archives::reason("__STRING_TABLE_EMPTY__"));
    if (_data) {
        const std::span<const uint8_t> d(*_data);
        const auto count = base::readU32LE(d, 10);
        const auto textArea = base::readU32LE(d, 14);
        read = textArea ? base::Status()
                        : base::Failure(archives::reason("__STRING_TABLE_HEADER_CUT__"));
        if (count && textArea) {
            // Published with the first entry that counts.
            _offset = *textArea;
            // Entries run until the first one that does not fit in the file.
            const uint64_t room = (d.size() - std::min(d.size(), kHeaderSize)) / kEntrySize;
            // A file of 100 bytes has room for (100 - 18) / 26 = 3 whole entries, so a count of 10
            // is cut to 3. The unchecked reads of entry fields rest on this bound.
            const auto entries = static_cast<uint32_t>(std::min<uint64_t>(*count, room));
            const double n = *count;
            for (uint32_t i = 0; i < entries; ++i) {
                const std::string_view name =
                    nameIn(d.data() + kHeaderSize + kEntrySize * i + kNameField);
                std::lock_guard guard(lock());
                if (!name.empty() && isValidUTF8(name)) indexName(i, keyOf(name));
                // The release pairs with the acquire in textAt: a reader that sees entry i counted
                // also sees _offset.
                _parsed.store(i + 1, std::memory_order_release);
                setLoaded(i / n);
            }
        }
    }
    setLoaded(1.0);
    return read;
}

// Must give the same number as keyOf for the same name, since the index stores entry numbers only
// and compares names through this.
uint64_t TLKData::nameKeyAt(uint32_t entry) const {
    const uint8_t *field = _data->data() + kHeaderSize + kEntrySize * entry + kNameField;
    uint64_t key = 0;
    for (size_t k = 0; k < 8 && field[k]; ++k) key |= uint64_t{field[k]} << 8 * k;
    return key;
}

// Open addressing with at most half the slots taken, so every probe meets a free slot and ends.
// With 16 slots the eighth name fits (2 * 8 = 16) and the ninth doubles them to 32. A slot holds
// the entry number plus one, as zero marks it free.
void TLKData::indexName(uint32_t entry, uint64_t key) {
    if (2 * (uint64_t{_named} + 1) > _names.size()) {
        std::vector<uint32_t> grown(std::max<size_t>(16, 2 * _names.size()));
        for (const uint32_t held : _names) {
            if (!held) continue;
            size_t slot = slotOf(nameKeyAt(held - 1), grown.size());
            while (grown[slot]) slot = (slot + 1) & (grown.size() - 1);
            grown[slot] = held;
        }
        _names = std::move(grown);
    }
    size_t slot = slotOf(key, _names.size());
    for (; _names[slot]; slot = (slot + 1) & (_names.size() - 1)) {
        if (nameKeyAt(_names[slot] - 1) == key) {
            _names[slot] = entry + 1; // a later entry of the same name replaces the earlier
            return;
        }
    }
    _names[slot] = entry + 1;
    ++_named;
}

std::optional<uint32_t> TLKData::findName(uint64_t key) const {
    // With no slots the mask would wrap and the first probe would read outside the vector.
    if (_names.empty()) return std::nullopt;
    for (size_t slot = slotOf(key, _names.size()); _names[slot];
         slot = (slot + 1) & (_names.size() - 1))
        if (nameKeyAt(_names[slot] - 1) == key) return _names[slot] - 1;
    return std::nullopt;
}

TLKString TLKData::Strings::operator[](size_t i) const {
    const uint8_t *entry = _table->_data->data() + kHeaderSize + kEntrySize * i;
    const std::string_view name = nameIn(entry + kNameField);
    std::optional<std::string> snd;
    if (!name.empty() && isValidUTF8(name)) snd.emplace(name);
    // Stored positions count from the text area: 24 with an area at 1000 gives 1024.
    return TLKString(std::move(snd), u32At(entry + kTextField) + _table->_offset,
                     u32At(entry + kLengthField));
}

// The view points into the table's bytes, so it must not outlive them.
std::optional<std::string_view> TLKData::textAt(uint32_t i) const {
    if (i >= _parsed.load(std::memory_order_acquire)) return std::nullopt;
    const uint8_t *entry = _data->data() + kHeaderSize + kEntrySize * i;
    const uint32_t offset = u32At(entry + kTextField) + _offset;
    const uint32_t length = u32At(entry + kLengthField);
    const auto *bytes = reinterpret_cast<const char *>(_data->data());
    // An empty text reads no byte, wherever its offset points.
    if (length == 0) return std::string_view(bytes, 0);
    if (!base::inBounds(*_data, offset, length)) return std::nullopt;
    const std::string_view text(bytes + offset, length);
    if (!isValidUTF8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> TLKData::stringAtIndex(uint32_t i) const {
    const std::optional<std::string_view> text = textAt(i);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::string_view TLKData::data() const {
    if (!_data) return {};
    return {reinterpret_cast<const char *>(_data->data()), _data->size()};
}

// Both limits protect the key: a ninth character would shift past its 64 bits, and "ab" followed
// by a NUL would pack to the same number as "ab".
std::optional<uint32_t> TLKData::indexOfResName(const std::optional<std::string> &name) const {
    // Only names of one to eight bytes without a NUL are in the table.
    if (!name || name->empty() || name->size() > 8 || name->find('\0') != std::string::npos)
        return std::nullopt;
    std::lock_guard guard(lock());
    return findName(keyOf(*name));
}
