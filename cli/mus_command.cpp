#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/mus_playlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

QJsonArray stringsJson(const std::vector<std::string> &strings) {
    QJsonArray array;
    for (const std::string &s : strings) array.append(QString::fromStdString(s));
    return array;
}

QString playlistText(const MusPlaylist &playlist) {
    QString text;
    for (size_t i = 0; i < playlist.files.size(); ++i) {
        const bool loopHere = static_cast<int64_t>(i) == playlist.loop;
        text += QString("%1%2  %3\n")
                    .arg(i, 3)
                    .arg(loopHere ? " loop" : "     ")
                    .arg(QString::fromStdString(playlist.files[i]));
        if (i < playlist.epilogues.size() && !playlist.epilogues[i].empty())
            text += "          ending " + QString::fromStdString(playlist.epilogues[i]) + "\n";
    }
    text += QString("loop: %1\n").arg(playlist.loop);
    return text;
}

} // namespace

int runMus(const QStringList &arguments) {
    CommandParser parser({"mus"}, "Show the playlist that the playlist script makes of a MUS file: "
                                  "its sound files, their endings and the loop entry.");
    const QCommandLineOption json("json", "Print one JSON document.");
    parser.addOption(json);
    parser.addPositional("file", "A MUS playlist.", "FILE.mus");
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList files = parser.arguments();
    if (files.size() != 1) throw parser.usage("mus takes one FILE.mus");
    const QString path = files.front();
    requireReadableFile(path);

    const MusPlaylist playlist = resolveMusPlaylist(path);
    if (parser.isSet(json)) {
        const QJsonObject document{{"files", stringsJson(playlist.files)},
                                   {"epilogues", stringsJson(playlist.epilogues)},
                                   {"loop", static_cast<qint64>(playlist.loop)}};
        printOut(QString::fromUtf8(QJsonDocument(document).toJson()));
    } else {
        printOut(playlistText(playlist));
    }
    return ExitSuccess;
}

} // namespace cli
