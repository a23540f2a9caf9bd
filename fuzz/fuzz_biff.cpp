// BIFF archives on arbitrary bytes, in all three forms (the signature picks one): read, then
// the bytes of every listed entry.
//
// A plain archive is predictable from its bytes, so its entry list is compared with what the file
// table says. For the compressed forms the entries must at least be what a listing promises: the
// declared number of bytes, never a RIFF wave file. The heap a read holds stays in proportion to
// the archive and to what its streams really inflate to, whatever their lengths claim.

#include "archives/biff_data.h"
#include "base/log.h"
#include "fuzz/biff_model.h"
#include "fuzz/check.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using fuzz::require;

// Bytes copied out per input: a hostile table may list one huge entry thousands of times.
constexpr uint64_t kMaxCopied = 64 << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint64_t inflatable = fuzz::inflatableBytes(data, size);
    const fuzz::HeapBound bound(size + 2 * inflatable, 64, 4ull << 20);
    BIFFData biff;
    biff.setData(base::makeBytes(std::vector<uint8_t>(data, data + size)));
    require(biff.loaded() == 1.0, "a read archive is not loaded");
    const std::vector<BIFFFile> listed = biff.strings();
    biff.setData(base::makeBytes(std::vector<uint8_t>(data, data + size / 2)));
    require(biff.strings().size() == listed.size(), "a second read changed the entries");

    const bool plain = size >= 4 && std::memcmp(data, "BIFF", 4) == 0;
    if (plain) {
        const std::vector<BIFFFile> expected = fuzz::plainEntries(data, size);
        require(listed.size() == expected.size(), "plain entry count");
        for (size_t i = 0; i < listed.size(); ++i)
            require(listed[i].loc() == expected[i].loc() && listed[i].off() == expected[i].off() &&
                        listed[i].len() == expected[i].len(),
                    "plain entry fields");
    } else if (size < 4 || (std::memcmp(data, "BIF ", 4) && std::memcmp(data, "BIFC", 4))) {
        require(listed.empty(), "entries from data that is no archive");
    }

    uint64_t copied = 0;
    for (uint32_t i = 0; i < listed.size() && copied < kMaxCopied; ++i) {
        const base::Bytes entry = biff.dataAtIndex(i);
        require(entry && entry->size() == listed[i].len(), "entry bytes and length differ");
        require(entry->size() < 4 || std::memcmp(entry->data(), "RIFF", 4) != 0,
                "a RIFF entry was listed");
        if (plain)
            require(entry->empty() ||
                        std::memcmp(entry->data(), data + listed[i].off(), entry->size()) == 0,
                    "entry bytes are not the archive's");
        copied += entry->size();
    }
    require(!biff.dataAtIndex(uint32_t(listed.size())), "bytes past the last entry");
    return 0;
}
