// The TLK string table on arbitrary bytes: parse, then every text and every sound lookup.
//
// The table layout is simple enough to predict exactly from the bytes, so the entries, the texts
// and the name lookups are compared with what the file says, not only run.

#include "archives/tlk_data.h"
#include "fuzz/check.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using fuzz::require;

constexpr size_t kHeader = 18;
constexpr size_t kEntry = 26;

uint32_t u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 4ull << 20);
    const base::Bytes bytes = base::makeBytes(std::vector<uint8_t>(data, data + size));
    std::unique_ptr<TLKData> table = TLKData::initWithData(bytes);
    require(table->loaded() == 0.0, "a new table is not unparsed");
    table->setData();
    require(table->loaded() == 1.0, "a parsed table is not loaded");
    table->setData();

    // Entries run from the header until the first one that does not fit in the file.
    const uint32_t count = size >= kHeader ? u32(data + 10) : 0;
    const uint32_t textArea = size >= kHeader ? u32(data + 14) : 0;
    const uint64_t room = size >= kHeader ? (size - kHeader) / kEntry : 0;
    const uint64_t entries = count < room ? count : room;
    const TLKData::Strings strings = table->strings();
    require(strings.size() == entries, "entry count");

    std::map<std::string, uint32_t> last;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t *e = data + kHeader + kEntry * i;
        const char *raw = reinterpret_cast<const char *>(e + 2);
        const std::string name(raw, strnlen(raw, 8));
        const TLKString &s = strings[i];
        if (name.empty() || !fuzz::validUTF8(name)) {
            require(!s.snd(), "a sound name where the entry has none");
        } else {
            require(s.snd() == name, "sound name");
            last[name] = i;
        }
        require(s.offset() == uint32_t(u32(e + 18) + textArea), "text offset");
        require(s.length() == u32(e + 22), "text length");

        const std::optional<std::string> text = table->stringAtIndex(i);
        const uint64_t end = uint64_t{s.offset()} + s.length();
        // An empty text is the empty string wherever its offset points: it reads no byte.
        if (s.length() == 0) {
            require(text == std::string(), "an empty text");
            continue;
        }
        if (end > size) {
            require(!text, "a text from outside the file");
            continue;
        }
        const std::string_view expected(reinterpret_cast<const char *>(data) + s.offset(),
                                        s.length());
        require(text.has_value() == fuzz::validUTF8(expected), "text presence");
        if (text) require(*text == expected, "text bytes");
    }
    require(!table->stringAtIndex(uint32_t(entries)), "a text past the last entry");
    require(!table->stringAtIndex(0xffffffffu), "a text at the largest index");
    for (const auto &[name, index] : last)
        require(table->indexOfResName(name) == index, "a sound names its last entry");
    require(!table->indexOfResName(std::nullopt), "no name finds an entry");
    require(!table->indexOfResName(std::string()), "the empty name finds an entry");
    return 0;
}
