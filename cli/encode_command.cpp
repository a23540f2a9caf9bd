/*
 * Turns one sound file into an ACM or WAVC file. The input is read into memory, encoded there, and
 * only then written over the output, so a sound that cannot be read or encoded leaves an existing
 * output alone. Mistakes on the command line are thrown as usage errors before the input is
 * opened; failures from there on are input errors with the other exit status.
 */
#include "acm/encoder.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "file_names/file_names.h"
#include "playback/replace_file.h"
#include "playback/sound_file.h"

namespace cli {

namespace {

// A whole number of kbit/s from 1 on, or a usage error.
uint32_t bitrateValue(const CommandParser &parser, const QString &text) {
    bool ok = false;
    // Text such as "-5", "12.5" or a number too large for 32 bits leaves ok false. "0" converts
    // without complaint, so it needs its own test.
    const uint32_t kbps = text.toUInt(&ok);
    if (!ok || kbps == 0)
        throw parser.usage("--bitrate takes a whole number of kbit/s, not '" + text + "'");
    return kbps;
}

int colShiftValue(const CommandParser &parser, const QString &text) {
    bool ok = false;
    // A signed conversion lets "-1" through as a number, so both ends of the range are tested
    // along with ok.
    const int shift = text.toInt(&ok);
    if (!ok || shift < 0 || shift > 15)
        throw parser.usage("--col-shift takes 0 to 15, not '" + text + "'");
    return shift;
}

} // namespace

int runEncode(const QStringList &arguments) {
    CommandParser parser(
        {"encode"},
        "Encode a sound file (anything libsndfile reads: WAV, AIFF, FLAC, Ogg Vorbis, ...; mono or "
        "stereo, 4096 to 65535 Hz) as an ACM stream, or with --wavc as a WAVC file, the games' "
        "sounds and voices. A mono sound is always written as WAVC, since a plain ACM stream that "
        "says one channel is played as two. The stream decodes to exactly the input's frames; "
        "lossy streams fade in over their first 2 << N values (N of --col-shift), as the "
        "format's decoder cannot start loud (64 values at the default depth, 1.5 ms of 22050 Hz "
        "stereo).");
    const QCommandLineOption wavc("wavc",
                                  "Write a WAVC file: the ACM stream behind its 28-byte header.");
    // The default in the help works out as 4 bits x 22050 Hz x 2 channels = 176,400 bit/s, shown
    // as 176; mono is half of that.
    const QCommandLineOption bitrate(
        "bitrate",
        "The average bit rate in kbit/s, headers included (default: 4 bits a sample, a quarter of "
        "the 16-bit size: 176 for 22050 Hz stereo, 88 for mono).",
        "KBPS");
    const QCommandLineOption lossless("lossless",
                                      "Decode to exactly the input samples (no transform).");
    const QCommandLineOption colShift("col-shift",
                                      "The transform's depth, 0 to 15 (default 5: 32 bands).", "N");
    for (const QCommandLineOption *option : {&wavc, &bitrate, &lossless, &colShift})
        parser.addOption(*option);
    parser.addPositional("input", "The sound file to encode.", "INPUT");
    parser.addPositional("output", "The ACM or WAVC file to write; an existing one is replaced.",
                         "OUTPUT");
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList rest = parser.arguments();
    if (rest.size() != 2) throw parser.usage("encode takes INPUT and OUTPUT");
    // --col-shift sets the depth of a transform that --lossless does without, and exact samples
    // leave no choice of bit rate, so the combination is refused instead of one option being
    // ignored.
    if (parser.isSet(lossless) && (parser.isSet(bitrate) || parser.isSet(colShift)))
        throw parser.usage("--lossless takes neither --bitrate nor --col-shift");

    ACMEncodeOptions options;
    options.wavc = parser.isSet(wavc);
    options.lossless = parser.isSet(lossless);
    // Assigned only when given, so that otherwise the defaults of ACMEncodeOptions stand.
    if (parser.isSet(bitrate)) options.bitrate = bitrateValue(parser, parser.value(bitrate));
    if (parser.isSet(colShift)) options.colShift = colShiftValue(parser, parser.value(colShift));

    const QString input = rest[0], output = rest[1];
    requireReadableFile(input);
    const auto sound = playback::readSoundFile(file_names::toBytes(input));
    if (!sound) throw inputError(sound.failure());
    const auto encoded = acm_encode(sound->samples, sound->channels, sound->rate, options);
    if (!encoded) throw inputError(input + ": " + file_names::fromBytes(encoded.failure().reason));
    const base::Status written = playback::replaceFile(file_names::toBytes(output), encoded->bytes);
    if (!written) throw inputError(written.failure());
    if (verbose()) {
        // The sample count covers all channels, so it is divided down to frames first: 44100
        // values in stereo are 22050 frames, or 1.0 second at 22050 Hz. A result of 22000 bytes
        // then shows as 176.0 kbit/s.
        const double seconds =
            static_cast<double>(sound->samples.size() / sound->channels) / sound->rate;
        printOut(QString("%1: %2 bytes, %3 kbit/s, col_shift %4, %5 rows a block\n")
                     .arg(output)
                     .arg(encoded->bytes.size())
                     .arg(encoded->bytes.size() * 8 / seconds / 1000, 0, 'f', 1)
                     .arg(encoded->colShift)
                     .arg(encoded->rowCount));
    }
    return ExitSuccess;
}

} // namespace cli
