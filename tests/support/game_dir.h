#pragma once

// A game folder in a private temporary directory: "chitin.key", archives where their KEY
// location bits put them ("data/x.bif", "cache/data", "cd1".."cd6"), "dialog.tlk" and localized
// tables in "lang/<code>_<REGION>".
//
//   support::GameDir game;
//   auto bif = game.addArchive("data:sounds.bif", {{"HELLO", acmBytes, "Hello there."}});
//   game.writeIndex();  // chitin.key naming HELLO, dialog.tlk with its text

#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace support {

enum class BiffForm { Plain, Bif, Bifc };

struct GameSound {
    std::string name;           // KEY resource name, up to 8 characters
    std::vector<uint8_t> bytes; // the entry's bytes, an ACM stream for instance
    std::string text;           // its subtitle; empty: the sound gets no table entry
};

class GameDir {
public:
    const std::filesystem::path &root() const { return dir_.path(); }
    // root joined with a relative path ("data/sounds.bif").
    std::string path(const std::string &relative) const;
    std::string write(const std::string &relative, const std::vector<uint8_t> &bytes) const;
    std::string makeDir(const std::string &relative) const;

    // Writes an archive holding one sound entry per sound (file index = position) and lists it
    // for the KEY under keyName with flags. The file lies where the highest of location bits 0-7
    // puts it below the root (beside the KEY when none is set), or at onDisk (relative to the
    // root: another letter case, a localized folder). Returns its full path.
    std::string addArchive(const std::string &keyName, const std::vector<GameSound> &sounds,
                           uint16_t flags = 1, BiffForm form = BiffForm::Plain,
                           const std::string &onDisk = {});

    // Writes the KEY at keyRelative for every archive added so far, and a string table at
    // tlkRelative with one entry, naming its sound, per sound that has a text. Returns the KEY's
    // path.
    std::string writeIndex(const std::string &tlkRelative = "dialog.tlk",
                           const std::string &keyRelative = "chitin.key") const;

    // "lang/<locale>/dialog.tlk" ("de_DE") with the given entries; returns its path.
    std::string writeLocalizedTlk(const std::string &locale,
                                  const std::vector<TlkEntry> &entries) const;

private:
    TempDir dir_;
    std::vector<KeyArchive> archives_;
    std::vector<KeyResource> resources_;
    std::vector<TlkEntry> texts_;
};

} // namespace support
