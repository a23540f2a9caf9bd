/*
 * Runs the playlist script on a MUS file and turns its printed property list into a Playlist.
 * resolveMusPlaylist deals with the ways a run can fail and passes the output to parseMusOutput,
 * which checks its shape. Problems in either step are thrown as input errors.
 */
#include "cli/mus_playlist.h"

#include "bundle/resources.h"
#include "cli/command_line.h"
#include "mus/script.h"

#include <QFileInfo>

namespace cli {

Playlist parseMusOutput(const QByteArray &xml, const QString &musPath) {
    const mus::PlaylistRead read = mus::readPlaylist(xml);
    switch (read.error) {
    case mus::PlaylistRead::Error::NoPropertyList:
        throw inputError(musPath + ": the playlist script printed no property list");
    case mus::PlaylistRead::Error::NoFiles:
        throw inputError(musPath + ": the playlist script gave no list of files");
    case mus::PlaylistRead::Error::None:
        break;
    }
    // Malformed endings are flagged apart from the read error, so they need a test of their own
    // even after Error::None.
    if (!read.epiloguesWellFormed)
        throw inputError(musPath + ": the playlist script gave a malformed list of endings");
    return read.playlist;
}

Playlist resolveMusPlaylist(const QString &musPath) {
    // Made absolute so that the path holds whatever directory the script runs in.
    const mus::ScriptRun run =
        mus::runResourceScript(QStringLiteral("mus.py"), QFileInfo(musPath).absoluteFilePath());
    switch (run.status) {
    case mus::ScriptRun::Status::Missing:
        throw inputError(musPath + ": the playlist script mus.py is not in " +
                         bundle::resourceDir());
    case mus::ScriptRun::Status::NotStarted:
        throw inputError(musPath + ": cannot run " + run.path + ": " + run.errorText);
    case mus::ScriptRun::Status::TimedOut:
        throw inputError(musPath + ": the playlist script did not finish");
    case mus::ScriptRun::Status::Finished:
        break;
    }
    // Finished means only that the script ended; whether it worked is told here. Of several lines
    // of error text the last is used, so "Traceback\nValueError: x" is reported as "ValueError:
    // x".
    if (!run.succeeded) {
        // The script says what is wrong, file name included, in one line.
        if (!run.errorText.isEmpty()) throw inputError(run.errorText.section(u'\n', -1));
        throw inputError(musPath + ": the playlist script failed");
    }
    return parseMusOutput(run.output, musPath);
}

} // namespace cli
