#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "cli/sound_probe.h"
#include "file_names/file_names.h"
#include "mus/playlist.h"
#include "sources/open.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

QString durationText(double seconds) {
    const auto ms = static_cast<long long>(seconds * 1000.0 + 0.5);
    return QString("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
        .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
        .arg(ms % 1000, 3, 10, QChar(u'0'));
}

QJsonObject factsJson(const SoundFacts &facts) {
    QJsonObject object{{"kind", kindKey(facts.kind)},
                       {"rate", static_cast<qint64>(facts.rate)},
                       {"channels", static_cast<qint64>(facts.channels)},
                       {"frames", static_cast<qint64>(facts.frames)},
                       {"seconds", facts.seconds}};
    if (facts.acm) {
        const ACMHeaderFacts &h = *facts.acm;
        object["acm"] = QJsonObject{{"header_channels", static_cast<qint64>(h.headerChannels)},
                                    {"col_shift", static_cast<qint64>(h.colShift)},
                                    {"col_count", static_cast<qint64>(h.colCount)},
                                    {"row_count", static_cast<qint64>(h.rowCount)},
                                    {"value_total", static_cast<qint64>(h.valueTotal)},
                                    {"bitrate", static_cast<qint64>(h.bitrate)}};
    }
    return object;
}

QString factsText(const SoundFacts &facts) {
    QString text;
    text += "  kind:      " + kindName(facts.kind) + "\n";
    text += QString("  rate:      %1 Hz\n").arg(facts.rate);
    text += QString("  channels:  %1\n").arg(facts.channels);
    text += QString("  frames:    %1\n").arg(facts.frames);
    text += "  duration:  " + durationText(facts.seconds) + "\n";
    if (facts.acm) {
        const ACMHeaderFacts &h = *facts.acm;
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
        .arg(kindName(facts.kind))
        .arg(facts.rate)
        .arg(facts.channels)
        .arg(facts.channels == 1 ? "" : "s")
        .arg(facts.frames)
        .arg(durationText(facts.seconds));
}

// What info says of each input: a text block, a JSON document, and the failures it met, each
// naming its file.
struct Described {
    QString text;
    QJsonObject json;
    QStringList failures;
};

class Describer {
public:
    explicit Describer(bool check) : _check(check) {}

    // The facts of a source, or why there are none (it did not open, or with --check did not
    // decode to its end).
    std::optional<SoundFacts> facts(sources::Opened &source, QString &failure) const {
        if (!source) {
            failure = file_names::fromBytes(source.failure().reason);
            return std::nullopt;
        }
        if (_check) {
            if (std::optional<QString> stopped = decodeFailure(*source)) {
                failure = *stopped;
                return std::nullopt;
            }
        }
        return factsOf(*source);
    }

    Described sound(const QString &label, sources::Opened source) const {
        Described described;
        QString failure;
        described.json = {{"path", label}};
        if (const std::optional<SoundFacts> facts = this->facts(source, failure)) {
            const QJsonObject json = factsJson(*facts);
            for (auto it = json.begin(); it != json.end(); ++it) described.json[it.key()] = *it;
            described.text = label + "\n" + factsText(*facts);
        } else {
            described.json["error"] = failure;
            described.failures.append(label + ": " + failure);
        }
        return described;
    }

    // A playlist: its loop entry, then every entry's file and ending with their facts.
    Described playlist(const QString &path) const {
        const base::Result<mus::Playlist> resolved = mus::resolvePlaylist(path);
        if (!resolved) {
            const QString failure = file_names::fromBytes(resolved.failure().reason);
            return {{}, {{"path", path}, {"error", failure}}, {path + ": " + failure}};
        }
        const mus::Playlist &playlist = *resolved;
        const QStringList &files = *playlist.files;
        Described described;
        described.text = path + "\n  kind:      MUS playlist\n" +
                         QString("  entries:   %1\n").arg(files.size()) +
                         QString("  loop:      entry %1\n").arg(playlist.loop);
        QJsonArray entries;
        for (qsizetype i = 0; i < files.size(); ++i) {
            QJsonObject entry = part(QString("  entry %1:").arg(i), files[i],
                                     file_names::toBytes(files[i]), described);
            if (i < playlist.epilogues.size() && !playlist.epilogues[i].isEmpty())
                entry["ending"] = part("  ending:", playlist.epilogues[i],
                                       endingPath(playlist.epilogues[i]), described);
            entries.append(entry);
        }
        described.json = {
            {"path", path}, {"kind", "mus"}, {"loop", playlist.loop}, {"entries", entries}};
        return described;
    }

private:
    // One file of a playlist, two lines of text: the heading and path, then its facts or why
    // there are none.
    QJsonObject part(const QString &heading, const QString &file, const std::string &path,
                     Described &described) const {
        sources::Opened source = sources::open(path);
        QString failure;
        const std::optional<SoundFacts> facts = this->facts(source, failure);
        described.text += heading.leftJustified(13) + file + "\n" + QString(13, u' ') +
                          (facts ? factsLine(*facts) : failure) + "\n";
        if (!facts) {
            described.failures.append(file_names::fromBytes(path) + ": " + failure);
            return {{"path", file}, {"error", failure}};
        }
        QJsonObject json = factsJson(*facts);
        json["path"] = file;
        return json;
    }

    bool _check;
};

} // namespace

int runInfo(const QStringList &arguments) {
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
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList files = parser.arguments();
    if (files.isEmpty()) throw parser.usage("info needs at least one FILE");
    entry.read(parser);

    const Describer describer(parser.isSet(check));
    QJsonArray documents;
    QStringList texts;
    bool failed = false;
    for (const QString &path : files) {
        Described described;
        if (entry.given()) {
            try {
                const ArchiveEntry chosen = archiveEntry(path, entry);
                described = describer.sound(chosen.label, sources::open(chosen.bytes));
            } catch (const Failure &failure) {
                // The message names the archive; the document does so on its own.
                QString reason = failure.message;
                if (reason.startsWith(path + ": ")) reason.remove(0, path.size() + 2);
                described = {{}, {{"path", path}, {"error", reason}}, {failure.message}};
            }
        } else if (isPlaylist(path)) {
            described = describer.playlist(path);
        } else if (looksLikeArchive(path)) {
            const QString failure = "a game archive; choose a sound with --entry N or --name NAME";
            described = {{}, {{"path", path}, {"error", failure}}, {path + ": " + failure}};
        } else {
            described = describer.sound(path, sources::open(file_names::toBytes(path)));
        }
        for (const QString &failure : described.failures) printError(failure);
        failed = failed || !described.failures.isEmpty();
        documents.append(described.json);
        if (!described.text.isEmpty()) texts.append(described.text);
    }
    if (parser.isSet(json))
        printOut(QString::fromUtf8(QJsonDocument(documents).toJson()));
    else
        printOut(texts.join("\n"));
    return failed ? ExitInputFailed : ExitSuccess;
}

} // namespace cli
