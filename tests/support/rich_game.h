#pragma once

// A game folder laid out as real installations are, for the game catalog's tests:
//
//   CHITIN.KEY                  the index, its name in capitals
//   DATA/SOUNDS.BIF             plain, the index's "data:sounds.bif" (bit 0): BELL01 HARP02 GONG01
//   cache/data/cached.bif       one zlib stream ("BIF "), bit 1: WIND01
//   CD2/Music/CD2Sounds.BIF     blocks ("BIFC"), "music:cd2sounds.bif" at bit 3: DRUM01 TABLA01
//   lang/de_DE/locvoice.bif     plain, "data:locvoice.bif" (bit 0), found in the German folder:
//                               VOICE01
//   data/gone.bif               missing (bit 0): LOST01
//   cd1/data/broken.bif         no archive at all (bit 2): CRACK01
//   cd3/data/badzip.bif         blocks, the first of which does not inflate (bit 4): FIZZ01
//   Override/BELL01.WAV         hides the archived BELL01
//   Override/Extra.wav          a loose sound no archive has
//   music/BC1.mus               a playlist of music/BC1/BC1A.acm
//   dialog.tlk                  English texts; lang/de_DE/dialog.tlk German ones
//
//   support::RichGame game;  // the folder, in a private temporary directory

#include "tests/support/game_dir.h"
#include "tests/support/signals.h"

#include <map>
#include <string>
#include <vector>

namespace support {

class RichGame {
public:
    RichGame();

    const GameDir &dir() const { return _dir; }
    std::string root() const { return _dir.root().string(); }
    std::string path(const std::string &relative) const { return _dir.path(relative); }
    std::string keyPath() const { return path("CHITIN.KEY"); }

    // The samples of each sound that reads, by name (the override's for BELL01).
    const std::map<std::string, Pcm> &sounds() const { return _sounds; }
    // The bytes of each sound file that reads, by name, as the game holds them.
    const std::map<std::string, std::vector<uint8_t>> &files() const { return _files; }
    // The texts of the German table and of the English one.
    static const std::map<std::string, std::string> &germanTexts();
    static const std::map<std::string, std::string> &englishTexts();

private:
    GameDir _dir;
    std::map<std::string, Pcm> _sounds;
    std::map<std::string, std::vector<uint8_t>> _files;
};

} // namespace support
