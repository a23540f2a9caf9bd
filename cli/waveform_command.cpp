/*
 * Turns the waveform command's arguments into an action that draws the picture. Sizes and the
 * input argument are checked while parsing, so a usage error is reported before the action exists.
 * When run, the action opens the input, draws the renderer's layout, encodes the picture in memory
 * and only then replaces the output file.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "file_names/file_names.h"
#include "playback/replace_file.h"
#include "waveform/waveform.h"

#include <QBuffer>

namespace cli {
namespace {

// A size in pixels from 1 to 16384, or the usage error.
base::Result<int> pixels(const CommandParser &parser, const QCommandLineOption &option,
                         int otherwise) {
    if (!parser.isSet(option)) return otherwise;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    // toInt clears ok for text that is no number or does not fit an int; 1 and 16384 pass, 0 and
    // 16385 are refused.
    if (!ok || value < 1 || value > 16384)
        return parser.usage("--" + option.names().first() +
                            " takes a number of pixels from 1 to 16384, not '" +
                            parser.value(option) + "'");
    return value;
}

} // namespace

Parsed parseWaveform(const QStringList &arguments) {
    CommandParser parser(
        {"waveform"},
        "Draw what a sound, a MUS playlist or an archive entry plays into a PNG picture: from left "
        "to right each pixel column the lowest and highest sample it covers with a lighter band "
        "of their RMS, one row per channel; a playlist's entries divided by lines, its loop point "
        "in red and its final ending shaded after the last entry.");
    EntryOptions entry;
    entry.addTo(parser);
    const QCommandLineOption width("width", "The picture's width in pixels (default 1200).", "W");
    const QCommandLineOption height("height", "The picture's height in pixels (default 200).", "H");
    parser.addOption(width);
    parser.addOption(height);
    parser.addPositional(
        "input", "A sound file, a MUS playlist, or an archive with --entry/--name.", "INPUT");
    parser.addPositional("output", "The PNG file to write; an existing one is replaced.",
                         "OUTPUT.png");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    // A result holding false is not an error: the command ends here with done() and no action.
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 2) return parser.usage("waveform takes INPUT and OUTPUT.png");
    if (const base::Status read = entry.read(parser); !read) return read.failure();
    // Both sizes are read before either is checked; when both are wrong, the width's error is the
    // one returned.
    const base::Result<int> w = pixels(parser, width, 1200), h = pixels(parser, height, 200);
    if (!w) return w.failure();
    if (!h) return h.failure();
    base::Result<InputArgument> input = InputArgument::read(rest[0], entry);
    if (!input) return input.failure();

    // The action runs after this function has returned, so it owns its input, output name and size
    // instead of referring to locals.
    return Action(
        [input = std::move(*input), output = rest[1], size = QSize(*w, *h)]() -> base::Result<int> {
            base::Result<PlaybackInput> opened = input.open();
            if (!opened) return opened.failure();
            // This reference is reached through opened, which must stay alive until the picture is
            // drawn.
            ACMRenderer &renderer = *opened->opened.renderer;
            // As it plays without looping: the final ending follows the last entry.
            renderer.setDoesLoop(false);
            renderer.waitForSeekIndex();
            const QImage picture = waveform::picture(waveform::layoutOf(renderer), size);
            // Encoding into memory first means a failed save leaves an existing output file
            // untouched.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!picture.save(&buffer, "PNG"))
                return failureAbout(output, "the picture was not made");
            // bytes points into png's own storage, so png must not change or go before replaceFile
            // returns.
            const auto *bytes = reinterpret_cast<const uint8_t *>(png.constData());
            const base::Status written = playback::replaceFile(
                file_names::toBytes(output), {bytes, static_cast<size_t>(png.size())});
            if (!written) return written.failure();
            return ExitSuccess;
        });
}

} // namespace cli
