/*
 * Builds a game's files in a temporary folder from a fixed random seed, so that runs with the same
 * scale measure the same data. The constructor writes the archives first, then the index that
 * names their sounds, then the string table, and adds up the size of the last two. The index and
 * the subtitles agree because both take a sound's name from resourceName.
 */
#include "tests/support/large_game.h"

#include "tests/support/archive_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

namespace support {
namespace {

// The word creme stands here without the accent that the texts give it.
const char *const kWords[] = {"dragon", "\xc3\xa9lan", "wolf", "ship", "creme", "ice"};

} // namespace

std::vector<std::string> searchKeystrokes() {
    std::vector<std::string> steps;
    for (const char *word : kWords) {
        const std::string w = word;
        for (size_t n = 1; n <= w.size(); ++n)
            if ((w[n - 1] & 0xc0) != 0x80 && (n == w.size() || (w[n] & 0xc0) != 0x80))
                steps.push_back(w.substr(0, n));
        steps.push_back({});
    }
    return steps;
}

// Pads with zeros to seven digits: 42 gives S0000042. The min keeps the subtraction from wrapping
// for longer numbers, whose names then grow past eight characters.
std::string resourceName(uint32_t resource) {
    std::string digits = std::to_string(resource);
    return "S" + std::string(7 - std::min<size_t>(7, digits.size()), '0') + digits;
}

LargeGame::LargeGame(uint32_t scale) {
    // In the word that begins with a u with diaeresis, b and e are escapes too, because a hex
    // escape takes in every hex digit that follows it.
    static const char *const words[] = {"the",          "dragon",       "sleeps",
                                        "beneath",      "mountain",     "\xc3\xa9lan",
                                        "cr\xc3\xa8me", "wolf",         "howls",
                                        "ship",         "sails",        "north",
                                        "ice",          "fjord",        "\xc3\xbc\x62\x65r",
                                        "saga",         "of",           "a",
                                        "king",         "who",          "lost",
                                        "sword",        "na\xc3\xafve", "bard"};
    // scale must be at least 1, since perArchive divides by archives; at 1 it is 60000 / 300 =
    // 200.
    const uint32_t archives = 300 * scale, resources = 60000 * scale, texts = 120000 * scale;
    std::mt19937 random(7);
    std::vector<KeyArchive> keyArchives;
    std::vector<KeyResource> keyResources;
    std::vector<TlkEntry> entries;
    const uint32_t perArchive = resources / archives;
    for (uint32_t a = 0; a < archives; ++a) {
        char name[32];
        std::snprintf(name, sizeof name, "data:snd%04u.bif", a);
        keyArchives.push_back({name, 1});
        std::vector<BiffEntry> files;
        for (uint32_t f = 0; f < perArchive; ++f)
            files.push_back({makeLocator(a, f), 4, std::vector<uint8_t>(16, 'x')});
        // The index names the archive with a colon, the disk path has a slash.
        std::snprintf(name, sizeof name, "data/snd%04u.bif", a);
        dir.write(name, buildBiff(files));
    }
    // Must match the locators written into the archives: resource 450 is file 50 of archive 2.
    for (uint32_t r = 0; r < resources; ++r)
        keyResources.push_back({resourceName(r), 4, makeLocator(r / perArchive, r % perArchive)});
    for (uint32_t t = 0; t < texts; ++t) {
        std::string text;
        // A least length in bytes: whole words are added until it is reached.
        const size_t length = 40 + random() % 121;
        while (text.size() < length) {
            if (!text.empty()) text += ' ';
            text += words[random() % std::size(words)];
        }
        // Entry 10 names sound S0000005, entry 11 names none.
        entries.push_back(
            {t % 2 == 0 && t / 2 < resources ? resourceName(t / 2) : "", text, std::nullopt});
    }
    key = dir.write("chitin.key", buildKey(keyArchives, keyResources));
    const std::string tlk = dir.write("dialog.tlk", buildTlk(entries));
    filesBytes = std::filesystem::file_size(key) + std::filesystem::file_size(tlk);
}

} // namespace support
