#pragma once

// A MUS playlist as the playlist script "mus.py" prints it, in an XML property list: "files", the
// sound files in playing order (required), "epilogues", one ending per file (may be absent), and
// "loop", the entry where play resumes when looping (a number or a string of decimal digits;
// anything else counts as 0).

#include <QByteArray>
#include <QStringList>

#include <string>
#include <vector>

namespace mus {

struct Playlist {
    QStringList files;
    // Empty when the playlist has no endings; else one per file, "" for a file without one.
    QStringList epilogues;
    qint64 loop = 0;
};

struct PlaylistRead {
    enum class Error {
        None,
        NoPropertyList, // the output is no property-list dictionary
        NoFiles,        // "files" is missing, no array, or holds something other than strings
    };
    Error error = Error::None;
    Playlist playlist;
    // False when "epilogues" is there but is no array of strings. The playlist then has the
    // array's strings ("" in place of anything else), or no endings when it is no array.
    bool epiloguesWellFormed = true;
};

PlaylistRead readPlaylist(const QByteArray &output);

// The paths as the renderer takes them (UTF-8).
std::vector<std::string> toStdStrings(const QStringList &paths);

} // namespace mus
