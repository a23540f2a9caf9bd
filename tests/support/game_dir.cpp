/*
 * Fills a temporary game folder and remembers what its index files must say. addArchive writes an
 * archive at once and adds its rows to the archive, resource and text tables; writeIndex turns
 * these tables into the KEY and the string table, so it has to follow the archives it should list.
 * The tables are not cleared, so a later writeIndex covers the earlier archives too.
 */
#include "tests/support/game_dir.h"

#include <algorithm>
#include <array>

namespace support {
namespace {

// Scans from bit 7 down, so the highest bit wins: flags 5 (bits 0 and 2) gives "cd1". Bits above 7
// are ignored.
std::string locationDir(uint16_t flags) {
    static const std::array<const char *, 8> dirs = {"",    "cache/data", "cd1", "cd2",
                                                     "cd3", "cd4",        "cd5", "cd6"};
    for (int bit = 7; bit >= 0; --bit)
        if (flags & (1u << bit)) return dirs[bit];
    return "";
}

} // namespace

std::string GameDir::path(const std::string &relative) const {
    return (root() / relative).string();
}

std::string GameDir::write(const std::string &relative, const std::vector<uint8_t> &bytes) const {
    return dir_.write(relative, bytes);
}

std::string GameDir::makeDir(const std::string &relative) const {
    std::filesystem::create_directories(root() / relative);
    return path(relative);
}

std::string GameDir::addArchive(const std::string &keyName, const std::vector<GameSound> &sounds,
                                uint16_t flags, BiffForm form, const std::string &onDisk) {
    // Read before this archive's row is appended, so it equals the row's position in the KEY,
    // which the locators refer to.
    const auto archive = static_cast<uint32_t>(archives_.size());
    std::vector<BiffEntry> entries;
    for (uint32_t file = 0; file < sounds.size(); ++file) {
        const GameSound &s = sounds[file];
        entries.push_back({makeLocator(archive, file), 4, s.bytes});
        resources_.push_back({s.name, 4, makeLocator(archive, file)});
        if (!s.text.empty()) texts_.push_back({s.name, s.text, std::nullopt});
    }
    archives_.push_back({keyName, flags});

    auto plain = buildBiff(entries);
    std::vector<uint8_t> bytes = plain;
    if (form == BiffForm::Bif) bytes = buildBif(plain);
    // buildBifc puts the rest into another block, so the archive spans two: 101 bytes become 50
    // and 51.
    if (form == BiffForm::Bifc) bytes = buildBifc(plain, {{.length = plain.size() / 2}});
    if (!onDisk.empty()) return write(onDisk, bytes);
    std::string relative = keyName;
    std::replace(relative.begin(), relative.end(), ':', '/');
    const std::string dir = locationDir(flags);
    return write(dir.empty() ? relative : dir + "/" + relative, bytes);
}

std::string GameDir::writeIndex(const std::string &tlkRelative,
                                const std::string &keyRelative) const {
    write(tlkRelative, buildTlk(texts_));
    return write(keyRelative, buildKey(archives_, resources_));
}

std::string GameDir::writeLocalizedTlk(const std::string &locale,
                                       const std::vector<TlkEntry> &entries) const {
    return write("lang/" + locale + "/dialog.tlk", buildTlk(entries));
}

} // namespace support
