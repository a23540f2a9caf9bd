/*
 * Checks the options of the mus command and returns an action that resolves the playlist and
 * prints it as text or JSON. The file is opened only when the action runs, so a MUS file that
 * cannot be opened is an input failure and not a usage error. Files and epilogues are read side by
 * side by index: the epilogue string is what gets printed, while ending(i) gives the path that is
 * tested on disk. Sounds that are not there are reported in the output and do not fail the
 * command.
 */
#include "base/files.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "inputs/playlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace cli {

namespace {

// Why a file the playlist names cannot be played, as a mark after it: "" when it can be read.
QString mark(const std::string &path) {
    // With an error_code exists() returns false instead of throwing, so a path that cannot be
    // examined is marked missing too.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "  (missing)";
    const base::Status readable = base::checkReadableFile(path);
    return readable ? QString() : "  (" + textOf(readable.failure().reason) + ")";
}

// Entries are numbered from 0, as the loop value is, so the closing "loop: 2" refers to the row
// that starts with 2.
QString playlistText(const inputs::Playlist &playlist) {
    QString text;
    for (size_t i = 0; i < playlist.files.size(); ++i) {
        // A loop value that is no index of the list marks no row; the last line still prints it.
        const bool loopHere = static_cast<int64_t>(i) == playlist.loop;
        text += QString("%1%2  %3%4\n")
                    .arg(i, 3)
                    .arg(loopHere ? " loop" : "     ")
                    .arg(textOf(playlist.files[i]))
                    .arg(mark(playlist.files[i]));
        // An empty path means the entry has no ending, and no second line is written.
        if (const std::string ending = playlist.ending(i); !ending.empty())
            text += "          ending " + textOf(playlist.epilogues[i]) + mark(ending) + "\n";
    }
    text += QString("loop: %1\n").arg(playlist.loop);
    return text;
}

QJsonArray pathsJson(const std::vector<std::string> &paths) {
    QJsonArray array;
    for (const std::string &path : paths) array.append(textOf(path));
    return array;
}

// The files and endings that are not there, in playing order.
std::vector<std::string> missingFiles(const inputs::Playlist &playlist) {
    // Uses the same strings as the "files" and "epilogues" arrays, so a reader of the JSON can
    // match them. A file that the playlist names twice and that is absent is listed twice.
    std::vector<std::string> missing;
    for (size_t i = 0; i < playlist.files.size(); ++i) {
        std::error_code error;
        if (!std::filesystem::exists(playlist.files[i], error))
            missing.push_back(playlist.files[i]);
        if (const std::string ending = playlist.ending(i);
            !ending.empty() && !std::filesystem::exists(ending, error))
            missing.push_back(playlist.epilogues[i]);
    }
    return missing;
}

} // namespace

Parsed parseMus(const QStringList &arguments) {
    CommandParser parser({"mus"}, "Show the playlist that the playlist script makes of a MUS file: "
                                  "its sound files, their endings and the loop entry.");
    const QCommandLineOption json("json", "Print one JSON document.");
    parser.addOption(json);
    parser.addPositional("file", "A MUS playlist.", "FILE.mus");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    // Success holding false means that parsing leaves nothing more to do, which is different from
    // a failure.
    if (!*proceed) return done();
    const QStringList files = parser.arguments();
    if (files.size() != 1) return parser.usage("mus takes one FILE.mus");

    // The action is called after this function has returned, so it takes the path and the flag by
    // value and keeps no reference to the parser.
    return Action([path = files.front(), asJson = parser.isSet(json)]() -> base::Result<int> {
        const base::Result<inputs::Playlist> opened = inputs::openPlaylist(bytesOf(path));
        if (!opened) return opened.failure();
        const inputs::Playlist &playlist = *opened;
        if (asJson) {
            const QJsonObject document{{"files", pathsJson(playlist.files)},
                                       {"epilogues", pathsJson(playlist.epilogues)},
                                       {"loop", static_cast<qint64>(playlist.loop)},
                                       {"missing", pathsJson(missingFiles(playlist))}};
            printOut(QString::fromUtf8(QJsonDocument(document).toJson()));
        } else {
            printOut(playlistText(playlist));
        }
        return ExitSuccess;
    });
}

} // namespace cli
