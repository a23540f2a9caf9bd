#pragma once

// What `export` and `play` take as INPUT: a sound file, a MUS playlist, or one sound entry of a
// game archive, turned into a renderer the way the documents build theirs.

#include "base/bytes.h"
#include "base/result.h"
#include "cli/command_line.h"
#include "playback/renderer.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// --entry N (position from 1, as the browser's first column) or --name NAME.
class EntryOptions {
public:
    void addTo(CommandParser &parser) const;
    // Throws a usage Failure for a malformed or doubled selection.
    void read(const CommandParser &parser);
    bool given() const { return _position || _name; }

    std::optional<size_t> position() const { return _position; }
    std::optional<QString> name() const { return _name; }

private:
    QCommandLineOption _entryOption{
        "entry", "With an archive as INPUT: the sound entry at position N (from 1).", "N"};
    QCommandLineOption _nameOption{
        "name", "With an archive as INPUT: the sound entry the game names NAME.", "NAME"};
    std::optional<size_t> _position;
    std::optional<QString> _name;
};

struct PlaybackInput {
    QString label; // names the input in messages
    std::unique_ptr<ACMRenderer> renderer;
    size_t entries = 0;        // playlist entries that opened
    bool hasEpilogues = false; // a playlist with at least one ending listed
};

// Builds the renderer (loop index set, nothing else changed). Files of a playlist that do not
// open are reported as warnings and left out, as the documents do. Throws an input Failure when
// nothing playable remains, a usage Failure when INPUT is an archive but no entry was chosen.
PlaybackInput openPlaybackInput(const QString &input, const EntryOptions &entry);

// How messages name one of the input's sounds: its file, or the input's label for an archive
// entry.
QString labelOf(const PlaybackInput &input, const base::Failure &sound);

// Whether the file begins with a game archive's signature.
bool looksLikeArchive(const QString &path);
// Whether INPUT names a MUS playlist (by its extension, as the windows type it).
bool isPlaylist(const QString &path);

// The sound entry of an archive that --entry or --name chose, named for messages
// ("ARCHIVE entry 2 (CAFE)"). Throws an input Failure when the archive cannot be read or holds
// no such entry.
struct ArchiveEntry {
    QString label;
    base::Bytes bytes;
};
ArchiveEntry archiveEntry(const QString &path, const EntryOptions &entry);

// A playlist's ending as the renderer opens it: a leading "~" is the home directory.
std::string endingPath(const QString &ending);

} // namespace cli
