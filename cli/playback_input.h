#pragma once

// What `export`, `play` and `info` take as INPUT: a sound file, a MUS playlist, or one sound
// entry of a game archive, opened through the input layer.

#include "cli/command_line.h"
#include "inputs/input_kind.h"
#include "inputs/playback_input.h"

#include <QString>

#include <optional>

namespace cli {

// --entry N (position from 1, as the browser's first column) or --name NAME.
class EntryOptions {
public:
    void addTo(CommandParser &parser) const;
    // A usage error for a malformed or doubled selection.
    base::Status read(const CommandParser &parser);
    bool given() const { return _choice.given(); }
    const inputs::EntryChoice &choice() const { return _choice; }

private:
    QCommandLineOption _entryOption{
        "entry", "With an archive as INPUT: the sound entry at position N (from 1).", "N"};
    QCommandLineOption _nameOption{
        "name", "With an archive as INPUT: the sound entry the game names NAME.", "NAME"};
    inputs::EntryChoice _choice;
};

// "ARCHIVE entry 2 (CAFE)", "ARCHIVE entry 3 (file index 2)" for one without a name.
QString entryLabel(const QString &archive, size_t position, uint32_t fileIndex,
                   const std::optional<std::string> &name);

struct PlaybackInput {
    QString label; // names the input in messages
    inputs::PlaybackInput opened;
};

// INPUT as the command line gives it, its kind sniffed once.
class InputArgument {
public:
    // A usage error when INPUT is an archive and no entry was chosen. A kind that cannot be read
    // is kept for open() to report.
    static base::Result<InputArgument> read(const QString &path, const EntryOptions &entry);

    // The renderer; the files of a playlist that do not open are reported as warnings and left
    // out, as the documents do.
    base::Result<PlaybackInput> open() const;
    // A playlist, or an entry of an archive, rather than one sound file.
    bool isPlaylistOrEntry() const {
        return _choice.given() || (_kind && *_kind == inputs::InputKind::Playlist);
    }

private:
    InputArgument(QString path, base::Result<inputs::InputKind> kind, inputs::EntryChoice choice)
        : _path(std::move(path)), _kind(std::move(kind)), _choice(std::move(choice)) {}

    QString _path;
    base::Result<inputs::InputKind> _kind;
    inputs::EntryChoice _choice;
};

// How messages name one of the input's sounds: its file, or the input's label for an archive
// entry.
QString labelOf(const PlaybackInput &input, const base::Failure &sound);

// What `info` and the archive commands say of an archive that they are given whole, and of a
// game.
inline constexpr char kChooseAnEntry[] = "choose a sound with --entry N or --name NAME";
inline constexpr char kChooseASound[] = "its sounds are listed by 'skaldwick-cli game list GAME' "
                                        "and played by 'skaldwick-cli game play GAME NAME'";

} // namespace cli
