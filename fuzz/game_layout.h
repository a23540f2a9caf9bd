#pragma once

// The words fuzz_game_dir lays out game folders from, shared with make_seeds, which writes its
// seeds as indices into them. Names come in other letter cases and as files where folders are
// expected, so that every lookup meets its near misses.

#include <cstdint>
#include <string_view>

namespace fuzz::game {

inline constexpr std::string_view kComponents[] = {
    "chitin.key",   "CHITIN.KEY",   "a.key",   "z.key",     "dialog.tlk", "DIALOG.TLK",
    "Dialog.tlk",   "x.tlk",        "data",    "Data",      "DATA",       "cache",
    "Cache",        "cd1",          "cd2",     "cd6",       "CD1",        "lang",
    "Lang",         "LANG",         "en_US",   "EN_us",     "en",         "de_DE",
    "de",           "fr_FR",        "pt_BR",   "sub",       "sounds.bif", "Sounds.BIF",
    "locsound.bif", "LOCSOUND.bif", "loc.bif", "music.bif", "x",
};

// Preferred-language identifiers.
inline constexpr std::string_view kLanguages[] = {
    "en", "en-US", "EN", "de", "de-DE", "fr", "fr-CA", "pt-BR", "zz", "", "-x", "sub",
};

// Archive names as a KEY index spells them.
inline constexpr std::string_view kArchiveNames[] = {
    "sounds.bif",
    "data:sounds.bif",
    "DATA:Sounds.BIF",
    "data\\music.bif",
    "locsound.bif",
    "data:locsound.bif",
    "LOCsound.BIF",
    "cd1:x.bif",
    "sub:loc.bif",
    "music.bif",
    "",
};

inline constexpr std::string_view kSoundNames[] = {"HELLO", "hello", "EIGHTCHR", "THEME", "A"};

inline constexpr std::string_view kTexts[] = {"Hello there.", "", "Eight \xc3\xa9.",
                                              "\xff not UTF-8"};

// What a node of the layout is; the files' contents follow in the input.
enum class Kind : uint8_t { Dir, Key, Tlk, Archive, Junk, Fifo, Symlink, Count };

template <typename T, size_t N> constexpr uint8_t indexOf(const T (&words)[N], std::string_view w) {
    for (size_t i = 0; i < N; ++i)
        if (words[i] == w) return uint8_t(i);
    throw "not a word of the layout";
}

} // namespace fuzz::game
