#pragma once

// A MUS playlist as the playlist script "mus.py" prints it, in an XML property list: "files", the
// sound files in playing order (required), "epilogues", one ending per file (may be absent), and
// "loop", the entry where play resumes when looping (a number or a string of decimal digits;
// anything else counts as 0). A path is a string, or data holding the bytes of a name that is not
// UTF-8; the paths here carry those bytes (file_names.h).

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace mus {

struct Playlist {
    // None when "files" is missing, no array, or holds something other than strings; nothing
    // else is read then.
    std::optional<QStringList> files;
    // Empty when the playlist has no endings; else one per file, "" for a file without one.
    QStringList epilogues;
    qint64 loop = 0;
    // False when "epilogues" is there but is no array of strings. The playlist then has the
    // array's strings ("" in place of anything else), or no endings when it is no array.
    bool epiloguesWellFormed = true;
};

// Why a playlist without "files" cannot play.
inline constexpr char kNoFilesReason[] = "the playlist script gave no list of files";

// What the script printed, as the documents read it; fails when it is no property-list
// dictionary.
base::Result<Playlist> readPlaylist(const QByteArray &output);

// The same output as the command-line tool takes it: it also refuses a playlist without files
// and one with malformed endings. Failures are about musPath.
base::Result<Playlist> playlistFromScriptOutput(const QByteArray &output, const QString &musPath);

// Runs the script "mus.py" among the resources on the playlist's full path and takes its output
// as playlistFromScriptOutput does; a script that fails or cannot run is refused too, with what
// the script said when it said anything.
base::Result<Playlist> resolvePlaylist(const QString &musPath);

// The paths as the renderer takes them: the bytes they name.
std::vector<std::string> toStdStrings(const QStringList &paths);

} // namespace mus
