#include "cli/mus_playlist.h"

#include "cli/command_line.h"
#include "localization/resource_script.h"
#include "localization/resources.h"

#include <QFileInfo>

namespace cli {

MusPlaylist parseMusOutput(const QByteArray &xml, const QString &musPath) {
    const localization::MusPlaylistRead read = localization::readMusPlaylist(xml);
    switch (read.error) {
    case localization::MusPlaylistRead::Error::NoPropertyList:
        throw inputError(musPath + ": the playlist script printed no property list");
    case localization::MusPlaylistRead::Error::NoFiles:
        throw inputError(musPath + ": the playlist script gave no list of files");
    case localization::MusPlaylistRead::Error::None:
        break;
    }
    if (!read.epiloguesWellFormed)
        throw inputError(musPath + ": the playlist script gave a malformed list of endings");
    return read.playlist;
}

MusPlaylist resolveMusPlaylist(const QString &musPath) {
    const localization::ScriptRun run = localization::runResourceScript(
        QStringLiteral("mus.py"), QFileInfo(musPath).absoluteFilePath());
    switch (run.status) {
    case localization::ScriptRun::Status::Missing:
        throw inputError(musPath + ": the playlist script mus.py is not in " +
                         localization::resourceDir());
    case localization::ScriptRun::Status::NotStarted:
        throw inputError(musPath + ": cannot run " + run.path + ": " + run.errorText);
    case localization::ScriptRun::Status::TimedOut:
        throw inputError(musPath + ": the playlist script did not finish");
    case localization::ScriptRun::Status::Finished:
        break;
    }
    if (!run.succeeded) {
        // The script says what is wrong, file name included, in one line.
        if (!run.errorText.isEmpty()) throw inputError(run.errorText.section(u'\n', -1));
        throw inputError(musPath + ": the playlist script failed");
    }
    return parseMusOutput(run.output, musPath);
}

} // namespace cli
