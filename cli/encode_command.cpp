/*
 * Encodes one sound into an ACM or WAVC file. parseEncode checks the options and the input
 * argument first, and the Action it returns does the encoding. A playlist or archive entry is
 * opened as a renderer and encoded from that, while any other input goes by path to
 * inputs::encodeSoundFile. Both routes leave their outcome in the same result, so failures, the
 * rate warning and the verbose summary are handled once at the end, apart from a sound that fails
 * while decoding.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "cli/progress_bar.h"
#include "cli/sound_export.h"
#include "event_loop/termination_signals.h"
#include "inputs/sound_encoding.h"
#include "playback/replace_file.h"

#include <csignal>

#include <QFileInfo>

namespace cli {

namespace {

// A whole number of kbit/s from 1 on, or a usage error.
base::Result<uint32_t> bitrateValue(const CommandParser &parser, const QString &text) {
    bool ok = false;
    const uint32_t kbps = text.toUInt(&ok);
    // toUInt clears ok for an empty text, a negative number, a fraction or a value too large for
    // 32 bits. Zero parses well, so it needs its own test.
    if (!ok || kbps == 0)
        return parser.usage("--bitrate takes a whole number of kbit/s, not '" + text + "'");
    return kbps;
}

// Read as a signed number and then held to the range, so "-1", "16" and "abc" all end in the same
// message.
base::Result<int> colShiftValue(const CommandParser &parser, const QString &text) {
    bool ok = false;
    const int shift = text.toInt(&ok);
    if (!ok || shift < 0 || shift > 15)
        return parser.usage("--col-shift takes 0 to 15, not '" + text + "'");
    return shift;
}

} // namespace

Parsed parseEncode(const QStringList &arguments) {
    CommandParser parser(
        {"encode"},
        "Encode a sound (an ACM or WAVC file, Ogg Vorbis, a MUS playlist with its final ending, "
        "an archive's entry with --entry or --name, or anything else libsndfile reads: WAV, "
        "AIFF, FLAC, MP3, ...; mono or stereo, 4096 to 65535 Hz) as an ACM stream, or with --wavc "
        "as a WAVC file, the games' sounds and voices. A playlist is encoded as the export writes "
        "it: every entry once, then the final ending. A mono sound is always written as WAVC, "
        "since a plain ACM stream that says one channel is played as two. Samples wider than 16 "
        "bits or in floating point are taken as the nearest 16-bit value. The stream decodes to "
        "exactly the input's frames; lossy streams fade in over their first 2 << N values (N of "
        "--col-shift), as the format's decoder cannot start loud (64 values at the default depth, "
        "1.5 ms of 22050 Hz stereo).");
    const QCommandLineOption wavc("wavc",
                                  "Write a WAVC file: the ACM stream behind its 28-byte header.");
    // The default follows from 4 bits a sample: 22050 Hz x 2 channels x 4 bits is 176400 bit/s,
    // said as 176, and mono halves it to 88.2, said as 88.
    const QCommandLineOption bitrate(
        "bitrate",
        "The average bit rate in kbit/s, headers included (default: 4 bits a sample, a quarter of "
        "the 16-bit size: 176 for 22050 Hz stereo, 88 for mono). A rate the format cannot meet "
        "within 5% is said in a warning, with the rate reached.",
        "KBPS");
    const QCommandLineOption lossless("lossless",
                                      "Decode to exactly the input samples (no transform).");
    // The depth is an exponent: 5 gives 1 << 5 = 32 bands. The fade-in named above is 2 << 5 = 64
    // values, which is 32 stereo frames, or about 1.5 ms at 22050 Hz.
    const QCommandLineOption colShift("col-shift",
                                      "The transform's depth, 0 to 15 (default 5: 32 bands).", "N");
    for (const QCommandLineOption *option : {&wavc, &bitrate, &lossless, &colShift})
        parser.addOption(*option);
    EntryOptions entry;
    entry.addTo(parser);
    parser.addPositional(
        "input", "A sound file, a MUS playlist, or an archive with --entry/--name.", "INPUT");
    parser.addPositional("output", "The ACM or WAVC file to write; an existing one is replaced.",
                         "OUTPUT");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 2) return parser.usage("encode takes INPUT and OUTPUT");
    // Tested before the values are read, so "--lossless --bitrate x" is told about the combination
    // and not about the bad number.
    if (parser.isSet(lossless) && (parser.isSet(bitrate) || parser.isSet(colShift)))
        return parser.usage("--lossless takes neither --bitrate nor --col-shift");
    if (const base::Status read = entry.read(parser); !read) return read.failure();

    inputs::EncodeOptions options;
    options.wavc = parser.isSet(wavc);
    options.lossless = parser.isSet(lossless);
    // Without the option the field keeps the default that EncodeOptions gives it; the same holds
    // for colShift below.
    if (parser.isSet(bitrate)) {
        const base::Result<uint32_t> kbps = bitrateValue(parser, parser.value(bitrate));
        if (!kbps) return kbps.failure();
        options.bitrate = *kbps;
    }
    if (parser.isSet(colShift)) {
        const base::Result<int> shift = colShiftValue(parser, parser.value(colShift));
        if (!shift) return shift.failure();
        options.colShift = *shift;
    }

    // Read here and not in the action, so what is wrong with the input argument counts as a usage
    // error. Opening the sound waits for the action.
    base::Result<InputArgument> input = InputArgument::read(rest[0], entry);
    if (!input) return input.failure();

    // The captures own what they hold, since the parser and rest are gone when the action runs.
    // Action is a std::function, which needs a copyable callable, so InputArgument must stay
    // copyable although it is moved in here.
    return Action([input = std::move(*input), path = rest[0], output = rest[1],
                   options]() -> base::Result<int> {
        // Ended meanwhile, the tool leaves no temporary file beside the output.
        const event_loop::CleanupOnTerminationSignals cleanup({SIGTERM, SIGINT, SIGHUP},
                                                              playback::removeTemporaryFiles);
        ProgressBar progress("Encoding " + QFileInfo(path).fileName());
        // A placeholder, as a Result must hold either a value or a failure. Each branch below
        // replaces it or returns.
        base::Result<inputs::EncodedFile> encoded = base::Failure("not encoded");
        // The choice rests on what the argument was read as, not on the output: a playlist or
        // entry has no single sound file that could be encoded by path.
        if (input.isPlaylistOrEntry()) {
            // As the export writes it, through the same renderer.
            base::Result<PlaybackInput> opened = input.open();
            if (!opened) return opened.failure();
            encoded = encodeSound(*opened->opened.renderer, output, options, &progress);
            // A sound that stops decoding early says more than the encode's own sentence.
            if (!encoded && encoded.failure().cause) {
                // The cause becomes the main message, labelled with the part of the input it
                // concerns. With the reason "bad block" and output out.acm, the text reads "bad
                // block; out.acm was not written".
                const base::Failure &sound = *encoded.failure().cause;
                return failureAbout(labelOf(*opened, sound),
                                    textOf(sound.reason) + "; " + output + " was not written");
            }
        } else {
            // The callback refers to progress, which is declared before the branch and so outlives
            // the call.
            encoded = inputs::encodeSoundFile(bytesOf(path), bytesOf(output), options,
                                              [&](double done) { progress.update(done); });
            // Only a successful encode finishes the bar here; the other route hands the bar to
            // encodeSound instead.
            if (encoded) progress.finish();
        }
        if (!encoded) return encoded.failure();
        // A missed bit rate is only a warning: the file has been written, and the status is still
        // success.
        if (encoded->rateNote)
            printWarning(output + ": " + QString::fromStdString(encoded->rateNote->english()));
        if (verbose())
            printOut(QString("%1: %2 bytes, %3 kbit/s, col_shift %4, %5 rows a block\n")
                         .arg(output)
                         .arg(encoded->size)
                         .arg(encoded->kbps, 0, 'f', 1)
                         .arg(encoded->colShift)
                         .arg(encoded->rowCount));
        return ExitSuccess;
    });
}

} // namespace cli
