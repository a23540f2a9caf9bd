#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/sound_probe.h"
#include "file_names/file_names.h"
#include "sources/acm_data.h"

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

QJsonObject factsJson(const QString &path, const SoundFacts &facts) {
    QJsonObject object{{"path", path},
                       {"kind", kindKey(facts.kind)},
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

QString factsText(const QString &path, const SoundFacts &facts) {
    QString text = path + "\n";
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

} // namespace

int runInfo(const QStringList &arguments) {
    CommandParser parser({"info"}, "Show what sound files hold: kind, rate, channels, frames and "
                                   "duration, and for ACM streams their header.");
    const QCommandLineOption json("json", "Print one JSON document.");
    const QCommandLineOption check("check", "Also decode each file to its end; a file that does "
                                            "not decode counts as unreadable.");
    parser.addOption(json);
    parser.addOption(check);
    parser.addPositional("files", "ACM, WAVC or Ogg Vorbis files.", "FILE...");
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList files = parser.arguments();
    if (files.isEmpty()) throw parser.usage("info needs at least one FILE");

    QJsonArray documents;
    QStringList texts;
    bool failed = false;
    for (const QString &path : files) {
        ACMData::Opened source = ACMData::initWithPath(file_names::toBytes(path));
        std::optional<QString> failure;
        if (!source)
            failure = file_names::fromBytes(source.failure().reason);
        else if (parser.isSet(check))
            failure = decodeFailure(*source);
        if (failure) {
            failed = true;
            printError(path + ": " + *failure);
            documents.append(QJsonObject{{"path", path}, {"error", *failure}});
            continue;
        }
        const SoundFacts facts = factsOf(*source);
        documents.append(factsJson(path, facts));
        texts.append(factsText(path, facts));
    }
    if (parser.isSet(json))
        printOut(QString::fromUtf8(QJsonDocument(documents).toJson()));
    else
        printOut(texts.join("\n"));
    return failed ? ExitInputFailed : ExitSuccess;
}

} // namespace cli
