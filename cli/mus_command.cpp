/*
 * Shows what a MUS file resolves to, without opening its sounds for decoding. runMus resolves the
 * playlist, then prints either a listing with a mark behind files that cannot be played, or a JSON
 * document. The two forms judge files differently: the listing also tests whether a file can be
 * read, while the JSON's "missing" is about existence alone.
 */
#include "base/files.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "file_names/file_names.h"
#include "mus/playlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace cli {

namespace {

// Why a file the playlist names cannot be played, as a mark after it: "" when it can be read.
QString mark(const std::string &path) {
    std::error_code error;
    // With an error_code, exists does not throw but returns false when the check itself fails, so
    // such a path is marked as missing too.
    if (!std::filesystem::exists(path, error)) return "  (missing)";
    const base::Status readable = base::checkReadableFile(path);
    return readable ? QString() : "  (" + file_names::fromBytes(readable.failure().reason) + ")";
}

QString playlistText(const mus::Playlist &playlist) {
    const QStringList &files = *playlist.files;
    QString text;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const bool loopHere = i == playlist.loop;
        // The loop column is five characters wide either way, which keeps the names aligned: entry
        // 4 as the loop entry reads "  4 loop  " before its name, and other entries have blanks
        // there.
        text += QString("%1%2  %3%4\n")
                    .arg(i, 3)
                    .arg(loopHere ? " loop" : "     ")
                    .arg(files[i])
                    .arg(mark(file_names::toBytes(files[i])));
        if (i < playlist.epilogues.size() && !playlist.epilogues[i].isEmpty())
            text += "          ending " + playlist.epilogues[i] +
                    mark(endingPath(playlist.epilogues[i])) + "\n";
    }
    text += QString("loop: %1\n").arg(playlist.loop);
    return text;
}

// The files and endings that are not there, in playing order.
QStringList missingFiles(const mus::Playlist &playlist) {
    QStringList missing;
    const QStringList &files = *playlist.files;
    for (qsizetype i = 0; i < files.size(); ++i) {
        std::error_code error;
        if (!std::filesystem::exists(file_names::toBytes(files[i]), error))
            missing.append(files[i]);
        // The index is checked before the ending is read, since the list may be shorter than the
        // files. The test uses the path from endingPath, but the name is added as the playlist
        // gives it. A file named by two entries is listed twice.
        if (i < playlist.epilogues.size() && !playlist.epilogues[i].isEmpty() &&
            !std::filesystem::exists(endingPath(playlist.epilogues[i]), error))
            missing.append(playlist.epilogues[i]);
    }
    return missing;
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
    // Checked first so that an unreadable MUS file is reported with the system's reason.
    requireReadableFile(path);

    const base::Result<mus::Playlist> resolved = mus::resolvePlaylist(path);
    if (!resolved) throw inputError(resolved.failure());
    const mus::Playlist &playlist = *resolved;
    if (parser.isSet(json)) {
        // The two lists go out unfiltered, so an empty ending keeps its place and the indices
        // still match the files.
        const QJsonObject document{{"files", QJsonArray::fromStringList(*playlist.files)},
                                   {"epilogues", QJsonArray::fromStringList(playlist.epilogues)},
                                   {"loop", playlist.loop},
                                   {"missing", QJsonArray::fromStringList(missingFiles(playlist))}};
        printOut(QString::fromUtf8(QJsonDocument(document).toJson()));
    } else {
        printOut(playlistText(playlist));
    }
    // Files that are missing are part of the answer and leave the exit status at success.
    return ExitSuccess;
}

} // namespace cli
