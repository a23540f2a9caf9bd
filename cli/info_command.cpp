/*
 * Reports what sound files and playlists hold, as text or as one JSON document. The command line
 * is parsed into an Action that goes through the inputs in order, works out what each one is, and
 * has a Describer probe it. Each input yields a Described, which carries both forms of output and
 * its failures side by side. Failures are printed as each input is finished, while the text or
 * JSON is printed once at the end, so one bad input does not stop the rest.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "inputs/playlist.h"
#include "inputs/sound_facts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

using inputs::ProbedSound;
using inputs::SoundFacts;

// By inputs::SoundKind, in its order: the key `info --json` prints, and the name people read.
struct KindText {
    const char *key;
    const char *name;
};
constexpr KindText kKindTexts[] = {{"acm", "ACM"}, {"wavc", "WAVC"}, {"vorbis", "Ogg Vorbis"}};

const KindText &kindText(inputs::SoundKind kind) {
    // The enumerator's value is used as the index with no range check, so a new SoundKind needs
    // its row in kKindTexts at the same position.
    return kKindTexts[static_cast<size_t>(kind)];
}

// Splits the milliseconds into hours, minutes, seconds and the rest: 3,725,042 ms gives 1, 62 % 60
// = 2, 3725 % 60 = 5 and 42, shown as 1:02:05.042. The hours are neither padded nor wrapped, so a
// long sound simply shows more of them.
QString durationText(const SoundFacts &facts) {
    const uint64_t ms = facts.milliseconds();
    return QString("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
        .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
        .arg(ms % 1000, 3, 10, QChar(u'0'));
}

QJsonObject factsJson(const SoundFacts &facts) {
    // The path is left out here and added by the caller, because a sound, an archive entry and a
    // playlist entry are each named in their own way.
    QJsonObject object{{"kind", kindText(facts.kind).key},
                       {"rate", static_cast<qint64>(facts.rate)},
                       {"channels", static_cast<qint64>(facts.channels)},
                       {"frames", static_cast<qint64>(facts.frames)},
                       {"seconds", facts.seconds()}};
    // The stream header is optional, and without it the "acm" key is absent, not null.
    if (facts.acm) {
        const inputs::ACMHeaderFacts &h = *facts.acm;
        object["acm"] = QJsonObject{{"header_channels", static_cast<qint64>(h.headerChannels)},
                                    {"col_shift", static_cast<qint64>(h.colShift)},
                                    {"col_count", static_cast<qint64>(h.colCount)},
                                    {"row_count", static_cast<qint64>(h.rowCount)},
                                    {"value_total", static_cast<qint64>(h.valueTotal)},
                                    {"bitrate", static_cast<qint64>(h.bitrate)}};
    }
    return object;
}

// Every value starts in column 13, counted from zero. Describer::part pads its headings to the
// same width, so a playlist's lines match those of a single sound. The caller puts the line with
// the sound's name above this block.
QString factsText(const SoundFacts &facts) {
    QString text;
    text += QString("  kind:      %1\n").arg(kindText(facts.kind).name);
    text += QString("  rate:      %1 Hz\n").arg(facts.rate);
    text += QString("  channels:  %1\n").arg(facts.channels);
    text += QString("  frames:    %1\n").arg(facts.frames);
    text += "  duration:  " + durationText(facts) + "\n";
    if (facts.acm) {
        const inputs::ACMHeaderFacts &h = *facts.acm;
        // Each arg() call fills the lowest-numbered marker still left, so the calls must follow
        // the order of the numbers. One channel and two columns read "1 channel, 2 columns".
        text += QString("  header:    %1 channel%2, %3 column%4 (shift %5), %6 rows, %7 values\n")
                    .arg(h.headerChannels)
                    .arg(h.headerChannels == 1 ? "" : "s")
                    .arg(h.colCount)
                    .arg(h.colCount == 1 ? "" : "s")
                    .arg(h.colShift)
                    .arg(h.rowCount)
                    .arg(h.valueTotal);
        text += QString("  bit rate:  %1 bit/s\n").arg(h.bitrate);
    }
    return text;
}

// One line of a playlist entry's facts: "ACM, 22050 Hz, 2 channels, 4410 frames, 0:00:00.200".
QString factsLine(const SoundFacts &facts) {
    return QString("%1, %2 Hz, %3 channel%4, %5 frames, %6")
        .arg(kindText(facts.kind).name)
        .arg(facts.rate)
        .arg(facts.channels)
        .arg(facts.channels == 1 ? "" : "s")
        .arg(facts.frames)
        .arg(durationText(facts));
}

// What info says of each input: a text block, a JSON document, and the failures it met, each
// naming its file.
struct Described {
    QString text;
    QJsonObject json;
    QStringList failures;
};

// The text stays empty, so an input that fails outright appears only in the printed errors and in
// the JSON. There "error" holds the bare reason, since "path" stands beside it.
Described failed(const QString &path, const base::Failure &failure) {
    return {{}, {{"path", path}, {"error", textOf(failure.reason)}}, {failureText(failure)}};
}

// Why a sound that opened does not decode to its end, with --check; success without --check.
base::Status checked(const ProbedSound &probed) {
    return probed.decoded.value_or(base::Status());
}

// Turns probed sounds and playlists into Described values. It holds nothing but the --check
// setting and its methods are const, so the Action can keep a copy and use it for every input.
class Describer {
public:
    explicit Describer(bool check) : _check(check) {}
    // Needed because the Action probes the bytes of an archive entry itself, and has to do so with
    // the same setting that file() and part() use.
    bool checks() const { return _check; }

    // A sound's facts, and with --check whether it decodes to its end; a sound that does not
    // keeps its facts beside the failure.
    Described sound(const QString &label, const base::Result<ProbedSound> &probed) const {
        // Without a successful probe there are no facts at all, which is a different case from a
        // failed check further down, where the facts are known and stay in the output.
        if (!probed) return failed(label, probed.failure());
        Described described;
        described.json = factsJson(probed->facts);
        described.json["path"] = label;
        described.text = label + "\n" + factsText(probed->facts);
        if (const base::Status decoded = checked(*probed); !decoded) {
            // A failed check is recorded in all three forms, so text and JSON both show it and the
            // exit status changes. The message is built from the label, which for an archive entry
            // names the entry as well as the archive.
            described.json["error"] = textOf(decoded.failure().reason);
            described.text += "  error:     " + textOf(decoded.failure().reason) + "\n";
            described.failures.append(label + ": " + textOf(decoded.failure().reason));
        }
        return described;
    }

    Described file(const QString &path) const {
        return sound(path, inputs::probeSound(bytesOf(path), _check));
    }

    // A playlist: its loop entry, then every entry's file and ending with their facts.
    Described playlist(const QString &path) const {
        const base::Result<inputs::Playlist> opened = inputs::openPlaylist(bytesOf(path));
        // A playlist that cannot be opened gives a single failure for the whole input. Once it is
        // open, a bad entry or ending adds its own failure and the rest are still described.
        if (!opened) return failed(path, opened.failure());
        const inputs::Playlist &playlist = *opened;
        Described described;
        described.text = path + "\n  kind:      MUS playlist\n" +
                         QString("  entries:   %1\n").arg(playlist.files.size()) +
                         QString("  loop:      entry %1\n").arg(playlist.loop);
        QJsonArray entries;
        for (size_t i = 0; i < playlist.files.size(); ++i) {
            // Called in playing-list order, since part() appends to described.text as it goes. The
            // heading for the first entry, "  entry 0:", is 10 characters long and gets 3 spaces
            // of padding.
            QJsonObject entry = part(QString("  entry %1:").arg(i), playlist.files[i],
                                     playlist.files[i], described);
            // ending(i) gives the path to probe, and epilogues[i] the name shown for it. An entry
            // with no ending gets neither a text line nor an "ending" key.
            if (const std::string ending = playlist.ending(i); !ending.empty())
                entry["ending"] = part("  ending:", playlist.epilogues[i], ending, described);
            entries.append(entry);
        }
        // Assigned as a whole after the loop, once the entries array is complete. The loop itself
        // adds only to the text and the failures.
        described.json = {{"path", path},
                          {"kind", "mus"},
                          {"loop", static_cast<qint64>(playlist.loop)},
                          {"entries", entries}};
        return described;
    }

private:
    // One file of a playlist: the heading and its name as listed, then its facts or why there
    // are none, the failure of a check on a line of its own.
    QJsonObject part(const QString &heading, const std::string &listed, const std::string &path,
                     Described &described) const {
        // The result is used in two ways: text and failures are appended to described, while the
        // JSON is returned so that the caller can place it as an entry or as an entry's ending.
        const base::Result<ProbedSound> probed = inputs::probeSound(path, _check);
        described.text += heading.leftJustified(13) + textOf(listed) + "\n";
        if (!probed) {
            described.text += QString(13, u' ') + textOf(probed.failure().reason) + "\n";
            described.failures.append(failureText(probed.failure()));
            // An object is returned even on failure, so the "entries" array keeps one element for
            // each listed file and its positions match the entry numbers in the text.
            return {{"path", textOf(listed)}, {"error", textOf(probed.failure().reason)}};
        }
        QJsonObject json = factsJson(probed->facts);
        json["path"] = textOf(listed);
        described.text += QString(13, u' ') + factsLine(probed->facts) + "\n";
        // The facts are already in the output by now, so the reason for a failed check becomes a
        // further line under them and an "error" key beside them.
        if (const base::Status decoded = checked(*probed); !decoded) {
            json["error"] = textOf(decoded.failure().reason);
            described.text += QString(13, u' ') + textOf(decoded.failure().reason) + "\n";
            described.failures.append(failureText(decoded.failure()));
        }
        return json;
    }

    bool _check;
};

} // namespace

Parsed parseInfo(const QStringList &arguments) {
    CommandParser parser({"info"},
                         "Show what sound files hold: kind, rate, channels, frames and duration, "
                         "and for ACM streams their header; for a MUS playlist, its loop entry and "
                         "each entry's and ending's facts.");
    const QCommandLineOption json("json", "Print one JSON document.");
    const QCommandLineOption check("check", "Also decode each sound to its end; a sound that does "
                                            "not decode counts as unreadable.");
    parser.addOption(json);
    parser.addOption(check);
    EntryOptions entry;
    entry.addTo(parser);
    parser.addPositional(
        "files", "ACM, WAVC or Ogg Vorbis files, MUS playlists, or archives with --entry/--name.",
        "FILE...");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList files = parser.arguments();
    if (files.isEmpty()) return parser.usage("info needs at least one FILE");
    // Read only after the parser has succeeded and a FILE is known to be there, so those
    // complaints come before one about --entry or --name.
    if (const base::Status read = entry.read(parser); !read) return read.failure();

    // Holds copies of all it needs, because it runs after the parser and the other locals are
    // gone.
    return Action([files, entry, asJson = parser.isSet(json),
                   describer = Describer(parser.isSet(check))]() -> base::Result<int> {
        QJsonArray documents;
        QStringList texts;
        bool anyFailed = false;
        for (const QString &path : files) {
            Described described;
            // Tested first: with --entry or --name every FILE is opened as an archive, and its
            // kind is not sniffed.
            if (entry.given()) {
                const base::Result<inputs::ArchiveEntry> chosen =
                    inputs::openArchiveEntry(bytesOf(path), entry.choice());
                described =
                    chosen ? describer.sound(entryLabel(path, chosen->position, chosen->fileIndex,
                                                        chosen->name),
                                             inputs::probeSound(chosen->bytes, describer.checks()))
                           : failed(path, chosen.failure());
            } else if (const base::Result<inputs::InputKind> kind = inputs::sniff(bytesOf(path));
                       !kind) {
                // The variable declared in the if condition stays in scope through the branches
                // below, which read *kind knowing that sniffing has succeeded.
                described = failed(path, kind.failure());
            } else if (*kind == inputs::InputKind::Playlist) {
                described = describer.playlist(path);
            } else if (*kind == inputs::InputKind::Game) {
                // A game or an archive holds many sounds, so it counts as a failed input, with a
                // hint on how to choose one.
                described = failed(path, failureAbout(path, QString("a game; ") + kChooseASound));
            } else if (*kind == inputs::InputKind::Archive) {
                described =
                    failed(path, failureAbout(path, QString("a game archive; ") + kChooseAnEntry));
            } else {
                described = describer.file(path);
            }
            for (const QString &failure : described.failures) printError(failure);
            anyFailed = anyFailed || !described.failures.isEmpty();
            // Every input adds a JSON object, failed or not, so the array matches the FILE
            // arguments one for one. Empty texts are left out, as joining them would leave stray
            // blank lines.
            documents.append(described.json);
            if (!described.text.isEmpty()) texts.append(described.text);
        }
        // The JSON is an array even for a single FILE. In the text form each block ends with a
        // line break already, so joining with another puts a blank line between inputs.
        if (asJson)
            printOut(QString::fromUtf8(QJsonDocument(documents).toJson()));
        else
            printOut(texts.join("\n"));
        // One failure is enough for the failing status, although the facts of all the other inputs
        // have been printed.
        return anyFailed ? ExitInputFailed : ExitSuccess;
    });
}

} // namespace cli
