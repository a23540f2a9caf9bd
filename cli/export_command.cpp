/*
 * Turns the `export` command line into an Action that writes one audio file. Wrong options, a
 * wrong argument count and an unknown extension end as usage errors before the input is opened,
 * and printing the help ends with done(). The Action then opens the input, renders it under a
 * progress bar through exportSound, and turns the outcome into an exit status or a failure that
 * names the file concerned.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "cli/progress_bar.h"
#include "cli/sound_export.h"
#include "file_names/file_names.h"
#include "playback/export_format.h"

#include <QFileInfo>

namespace cli {

Parsed parseExport(const QStringList &arguments) {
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
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 2) return parser.usage("export takes INPUT and OUTPUT");
    if (const base::Status read = entry.read(parser); !read) return read.failure();
    const QString output = rest[1];
    // Only OUTPUT's name decides the format, so a bad extension is refused before INPUT is even
    // looked at.
    const std::optional<ExportFormat> format =
        playback::exportFormatForPath(file_names::toBytes(output));
    if (!format)
        return parser.usage(output + ": the extension must be .aiff, .aif, .wav, .flac or .acm");
    base::Result<InputArgument> input = InputArgument::read(rest[0], entry);
    if (!input) return input.failure();

    // The Action runs after this function has returned, so it owns everything it needs: the input
    // is moved in, and the path and the format are copied. A reference to a local here would
    // dangle.
    return Action([input = std::move(*input), output, format = *format]() -> base::Result<int> {
        base::Result<PlaybackInput> opened = input.open();
        if (!opened) return opened.failure();
        ProgressBar progress("Exporting " + QFileInfo(opened->label).fileName());
        const base::Status exported =
            exportSound(*opened->opened.renderer, output, format, &progress);
        if (exported) return ExitSuccess;
        // A sound that stops decoding early says more than the export's own sentence.
        if (const auto &sound = exported.failure().cause)
            return failureAbout(labelOf(*opened, *sound),
                                textOf(sound->reason) + "; " + output + " was not written");
        // With no cause from a sound, the export's own text is already the whole message and is
        // passed on without a label.
        return base::Failure(exported.failure().text);
    });
}

} // namespace cli
