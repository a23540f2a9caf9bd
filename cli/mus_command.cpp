#include "cli/command_line.h"
#include "cli/commands.h"
#include "mus/playlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

QString playlistText(const mus::Playlist &playlist) {
    const QStringList &files = *playlist.files;
    QString text;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const bool loopHere = i == playlist.loop;
        text += QString("%1%2  %3\n").arg(i, 3).arg(loopHere ? " loop" : "     ").arg(files[i]);
        if (i < playlist.epilogues.size() && !playlist.epilogues[i].isEmpty())
            text += "          ending " + playlist.epilogues[i] + "\n";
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

    const base::Result<mus::Playlist> resolved = mus::resolvePlaylist(path);
    if (!resolved) throw inputError(resolved.failure());
    const mus::Playlist &playlist = *resolved;
    if (parser.isSet(json)) {
        const QJsonObject document{{"files", QJsonArray::fromStringList(*playlist.files)},
                                   {"epilogues", QJsonArray::fromStringList(playlist.epilogues)},
                                   {"loop", playlist.loop}};
        printOut(QString::fromUtf8(QJsonDocument(document).toJson()));
    } else {
        printOut(playlistText(playlist));
    }
    return ExitSuccess;
}

} // namespace cli
