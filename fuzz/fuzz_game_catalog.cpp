// The game catalog over game folders laid out from the input: a KEY index (built, or junk), a
// string table whose texts may overlap (built, or junk), archives where the index's location bits
// and other letter cases put them (plain with sounds, wave files and other types, compressed,
// junk), loose files of the override and music folders, and records of the backup folder. The
// catalog is loaded, every archive read, every row's sound fetched and the rows searched.
//
// Input: every choice is one byte.
//   key: a kind (junk when divisible by 5), then archives (count mod 5: name, location flags) and
//     resources (count mod 13: name, type (2 when divisible by 4, else 4), archive mod 6, file
//     index mod 6), or a length (mod 64) and the bytes
//   table: a kind (none when 0 mod 4, junk when 1), entries (count mod 9: sound (none when 5 mod
//     6), text, whether its text starts where an earlier one does (odd), that text mod the count
//     so far, and how far into it (mod 8)), or a length and the bytes
//   files: a count (mod 12); each a place, then by its kind (mod 4) a plain archive (entries,
//     count mod 6: file index mod 6, type (1 when divisible by 5, else 4), wave or sound), the
//     same compressed, junk, or a stub of a few bytes
//   searches: a count (mod 4, plus 1), each a word
//
// What must hold whatever the folder: the loader ends; every row's name finds the row; a row's
// sound is fetched exactly when the catalog says it can be, its size the catalog's; a search
// finds every row whose name or text holds the word in ASCII letters of any case, and, among rows
// spelled in ASCII alone, only those. The heap stays within a bound of the input's size.

#include "base/log.h"
#include "fuzz/check.h"
#include "inputs/game_catalog.h"
#include "tests/support/archive_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fuzz::require;
using inputs::GameCatalog;
using Bytes = std::vector<uint8_t>;

std::string gRoot;

constexpr const char *kArchiveNames[] = {"sounds.bif",   "data:sounds.bif", "DATA:Music.BIF",
                                         "locsound.bif", "cd1:voice.bif",   "cache:x.bif"};
// Where the files go, in the letter cases and folders installations have.
constexpr const char *kPlaces[] = {"sounds.bif",
                                   "data/sounds.bif",
                                   "DATA/Sounds.BIF",
                                   "data/Music.bif",
                                   "lang/en_US/locsound.bif",
                                   "cd1/voice.bif",
                                   "CD1/Data/voice.bif",
                                   "cache/data/x.bif",
                                   "override/HELLO.wav",
                                   "Override/theme.WAV",
                                   "override/A.wav",
                                   "music/BC1.mus",
                                   "skaldwick-backup/HELLO.kept",
                                   "skaldwick-backup/THEME.none",
                                   "lang/en_US/dialog.tlk",
                                   "skaldwick-backup/override.made"};
constexpr const char *kSoundNames[] = {"HELLO", "hello", "EIGHTCHR", "THEME", "A", "BC1"};
constexpr const char *kTexts[] = {"Hello there.",   "",      "Eight \xc3\xa9.",
                                  "\xff not UTF-8", "theme", "A\xcc\x81h"};
constexpr const char *kWords[] = {"he", "ll", "ight", "not", "a", "x", "theme"};

// The input's choices, one byte each; zeros once it is used up.
struct Input {
    std::span<const uint8_t> rest;

    uint8_t byte() {
        const uint8_t choice = rest.empty() ? 0 : rest.front();
        rest = rest.subspan(rest.empty() ? 0 : 1);
        return choice;
    }
    template <size_t N> const char *word(const char *const (&words)[N]) {
        return words[byte() % N];
    }
    Bytes junk() {
        Bytes bytes(byte() % 64);
        for (uint8_t &b : bytes) b = byte();
        return bytes;
    }
};

void write(const std::string &relative, const Bytes &bytes) {
    const fs::path path = fs::path(gRoot) / relative;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return; // a file stands where the folder would
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes key(Input &in) {
    if (in.byte() % 5 == 0) return in.junk();
    std::vector<support::KeyArchive> archives;
    for (int i = in.byte() % 5; i > 0; --i) {
        const char *name = in.word(kArchiveNames);
        archives.push_back({name, in.byte()});
    }
    std::vector<support::KeyResource> resources;
    for (int i = in.byte() % 13; i > 0; --i) {
        const char *name = in.word(kSoundNames);
        const uint16_t type = in.byte() % 4 == 0 ? 2 : 4;
        const uint32_t archive = in.byte() % 6;
        resources.push_back({name, type, support::makeLocator(archive, in.byte() % 6)});
    }
    return support::buildKey(archives, resources);
}

std::optional<Bytes> table(Input &in) {
    const uint8_t kind = in.byte() % 4;
    if (kind == 0) return std::nullopt;
    if (kind == 1) return in.junk();
    std::vector<support::TlkEntry> entries;
    std::vector<uint32_t> starts;
    uint32_t end = 0;
    for (int i = in.byte() % 9; i > 0; --i) {
        const uint8_t sound = in.byte();
        support::TlkEntry entry{sound % 6 == 5 ? "" : kSoundNames[sound % 6], in.word(kTexts),
                                std::nullopt};
        // A text that begins inside an earlier one, as tables that share their texts have.
        if (in.byte() % 2 && !starts.empty())
            entry.textOffset = starts[in.byte() % starts.size()] + in.byte() % 8;
        starts.push_back(entry.textOffset.value_or(end));
        end = std::max<uint32_t>(end, starts.back() + uint32_t(entry.text.size()));
        entries.push_back(std::move(entry));
    }
    return support::buildTlk(entries);
}

Bytes archive(Input &in, uint8_t kind) {
    if (kind == 2) return in.junk();
    if (kind == 3) return Bytes(in.byte() % 24, 'B');
    std::vector<support::BiffEntry> entries;
    for (int i = in.byte() % 6; i > 0; --i) {
        const uint32_t file = in.byte() % 6;
        const uint16_t type = in.byte() % 5 == 0 ? 1 : 4;
        const std::string bytes =
            in.byte() % 3 == 0 ? std::string("RIFF\0\0\0\0WAVE", 12) : "sound " + std::to_string(i);
        entries.push_back({support::makeLocator(0, file), type, support::bytesOf(bytes)});
    }
    const Bytes plain = support::buildBiff(entries);
    return kind == 0 ? plain : support::buildBifc(plain, {});
}

bool containsIgnoringASCIICase(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    char tmpl[] = "/tmp/fuzz_game_catalog.XXXXXX";
    require(mkdtemp(tmpl) != nullptr, "cannot make a private folder");
    gRoot = std::string(tmpl) + "/g";
    static const std::string base = tmpl;
    std::atexit([] { fs::remove_all(base); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A compressed archive from the input inflates to at most about a thousand times its bytes.
    const fuzz::HeapBound bound(size, 2048, 16ull << 20);
    fs::remove_all(gRoot);
    fs::create_directories(gRoot);
    Input in{std::span(data, size)};
    write("chitin.key", key(in));
    if (const std::optional<Bytes> tlk = table(in)) write("dialog.tlk", *tlk);
    for (int i = in.byte() % 12; i > 0; --i) {
        const char *place = in.word(kPlaces);
        write(place, archive(in, in.byte() % 4));
    }

    GameCatalog::Opened opened = GameCatalog::open(gRoot);
    require(bool(opened), "a folder with a KEY index is no game");
    GameCatalog &catalog = *opened.value();
    catalog.load();
    catalog.readEveryArchive();
    catalog.update();
    require(catalog.progress() == 1.0, "the loader did not end");
    require(catalog.rowCount() == catalog.size(), "a row missing without a search");

    for (size_t i = 0; i < catalog.size(); ++i) {
        const GameCatalog::Entry before = catalog.entry(i);
        const std::optional<size_t> found = catalog.findName(before.name);
        require(found && catalog.entry(*found).name == before.name, "a row's name finds no row");
        const base::Result<base::Bytes> bytes = catalog.soundBytes(i);
        const GameCatalog::Entry entry = catalog.entry(i);
        require(bool(bytes) == !entry.failure(), "a sound fetched against what the row says");
        if (bytes) require(entry.size == bytes.value()->size(), "a row's size is not its sound's");
    }

    for (int s = in.byte() % 4 + 1; s > 0; --s) {
        const std::string_view word = in.word(kWords);
        catalog.setSearchText(word);
        std::vector<bool> shown(catalog.size());
        for (size_t row = 0; row < catalog.rowCount(); ++row)
            shown.at(catalog.entryOfRow(row)) = true;
        for (size_t i = 0; i < catalog.size(); ++i) {
            const std::string name = catalog.entry(i).name;
            const std::string text = catalog.text(i).value_or("");
            const bool holds =
                containsIgnoringASCIICase(name, word) || containsIgnoringASCIICase(text, word);
            require(!holds || shown[i], "a search missed a row that holds the word");
            require(shown[i] == holds || !isASCII(name) || !isASCII(text),
                    "a search found a row that does not hold the word");
        }
    }
    fs::remove_all(gRoot);
    return 0;
}
