/*
 * Writes what an input plays to an audio file instead of sending it to an output device. The entry
 * options are added to the parser before it parses and read from it afterwards. The output's
 * extension settles the format before the input is opened, so a wrong extension is a usage error
 * whatever the input holds. The opened input supplies the renderer that exportSound draws on, and
 * also the labels for messages.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "cli/progress_bar.h"
#include "cli/sound_export.h"
#include "file_names/file_names.h"

#include <QFileInfo>

namespace cli {

int runExport(const QStringList &arguments) {
    CommandParser parser(
        {"export"},
        "Write what a sound, a MUS playlist or an archive entry plays to an audio file: every "
        "playlist entry once, then the final ending. The format follows OUTPUT's extension: "
        ".aiff or .aif, .wav, .flac (16-bit samples at the first entry's rate), or .acm (the "
        "games' own, at the encoder's default bit rate; WAVC for a mono sound).");
    EntryOptions entry;
    entry.addTo(parser);
    parser.addPositional(
        "input", "A sound file, a MUS playlist, or an archive with --entry/--name.", "INPUT");
    parser.addPositional("output", "The file to write; an existing one is replaced.", "OUTPUT");
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList rest = parser.arguments();
    if (rest.size() != 2) throw parser.usage("export takes INPUT and OUTPUT");
    entry.read(parser);
    const QString output = rest[1];
    const std::optional<ExportFormat> format = exportFormatForPath(output);
    if (!format)
        throw parser.usage(output + ": the extension must be .aiff, .aif, .wav, .flac or .acm");

    PlaybackInput input = openPlaybackInput(rest[0], entry);

    // The label is cut to its last path component, so "music/a.acm" shows as "Exporting a.acm".
    ProgressBar progress("Exporting " + QFileInfo(input.label).fileName());
    const base::Status exported = exportSound(*input.renderer, output, *format, &progress);
    if (!exported) {
        // A sound that stops decoding early says more than the export's own sentence.
        if (const auto &sound = exported.failure().cause)
            throw inputError(labelOf(input, *sound) + ": " + file_names::fromBytes(sound->reason) +
                             "; " + output + " was not written");
        // With no sound to blame, the export's own reason is the whole message and no path is put
        // before it.
        throw inputError(file_names::fromBytes(exported.failure().reason));
    }
    return ExitSuccess;
}

} // namespace cli
