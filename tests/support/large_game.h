#pragma once

// A generated game as large as the largest the games ship, times scale, for the benchmarks of the
// catalog and the game window: 300 archives (data/sndNNNN.bif) holding 60,000 sound resources
// that chitin.key names (S0000000...), and dialog.tlk of 120,000 entries of 40 to 160 characters
// (some with diacritics), half of them subtitling a sound.

#include "tests/support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace support {

class LargeGame {
public:
    explicit LargeGame(uint32_t scale);

    TempDir dir;
    std::string key;
    uint64_t filesBytes = 0; // the KEY index and the string table as they lie on disk
};

// Eight characters, as the index holds them: S and seven digits.
std::string resourceName(uint32_t resource);

// What a user types into a search field, one prefix per keystroke (whole UTF-8 characters), the
// field cleared after each word: words of the game's texts, one with a diacritic.
std::vector<std::string> searchKeystrokes();

} // namespace support
